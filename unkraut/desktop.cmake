# unkraut's launcher in the menu and its AppStream metadata (desktop/CMakeLists.txt):
# quarvel_desktop(NAME GENERIC COMMENT KEYWORDS CAPTION PARAGRAPH...).
quarvel_desktop(unkraut "Growing weed" "Grows a recursively branching weed, one step per key"
  "weed;plant;recursion;tree;DOS;1994" "unkraut's weed in its fifth year"
  "The program unkraut grows a weed of recursively branching stems, leaves and blossoms on the 16-colour graphics screen in five years of doubling size, one growth step per key. Each year ends with a line of text and a wait for Return.")
