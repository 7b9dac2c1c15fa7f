# palshow's launcher in the menu and its AppStream metadata (desktop/CMakeLists.txt):
# quarvel_desktop(NAME GENERIC COMMENT KEYWORDS CAPTION PARAGRAPH...).
quarvel_desktop(palshow "Palette viewer" "Shows a picture and recolours it through its palette"
  "palette;colours;picture;DOS;1994" "palshow after swapping green and blue in fraktal's picture"
  "The program palshow shows a picture file of 256 colours, by default fraktal's X, and recolours it from the keyboard: rotations of the palette, swaps and shifts of its components, brightness steps, one entry typed in, and the file's own palette back. Every change recolours the whole picture at once."
  "Any photograph becomes a picture file for it through quarvel frompng.")
