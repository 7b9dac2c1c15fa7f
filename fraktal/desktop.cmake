# fraktal's launcher in the menu and its AppStream metadata (desktop/CMakeLists.txt):
# quarvel_desktop(NAME GENERIC COMMENT KEYWORDS CAPTION PARAGRAPH...).
quarvel_desktop(fraktal "Mandelbrot set" "Computes a picture of the Mandelbrot set in 256 colours"
  "fractal;Mandelbrot;DOS;1994" "fraktal's picture: view 31 in palette scheme 7"
  "The program fraktal computes an escape-time picture of the Mandelbrot set on a 1024 × 768 screen of 256 colours, shows it growing column by column and writes it with its palette to the picture file X, which palshow shows and recolours. Two tones tell that it is done, and a key ends it."
  "Thirty other views and six other palette schemes are there through the quarvel command.")
