# ringe's launcher in the menu and its AppStream metadata (desktop/CMakeLists.txt):
# quarvel_desktop(NAME GENERIC COMMENT KEYWORDS CAPTION PARAGRAPH...).
quarvel_desktop(ringe "Emblem of rings" "Draws an emblem of five interlocked rings"
  "rings;emblem;DOS;1994" "ringe's emblem of five rings and its title"
  "The program ringe paints the screen light grey, draws five interlocked rings, three above and two below, writes the title QUARVEL '94 under them in a bold stroked font and waits for a key.")
