# diashow's launcher in the menu and its AppStream metadata (desktop/CMakeLists.txt):
# quarvel_desktop(NAME GENERIC COMMENT KEYWORDS CAPTION PARAGRAPH...).
quarvel_desktop(diashow "Palette slide show" "Steps through the palettes of a slide picture"
  "slide show;palette;DOS;1994" "diashow showing a slide picture in one of its palettes"
  "The program diashow shows the slide picture mandl00v.SCR and, one per key, the palettes of mandl00v.PAL, each recolouring the whole picture."
  "Both files come from any picture file through quarvel slides, with palettes made by palshow's own operations.")
