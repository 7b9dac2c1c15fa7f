// quarvel: the host command around the programs' files. It renders fraktal's
// views, turns picture files into PNGs and back, and makes diashow's slide
// files, through the programs' own libraries.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "shared/picture_files.h"
#include "shared/video_bios.h"

namespace quarvel {

// A failure the user is told about in one line; the command ends non-zero.
struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// A command line the command cannot take (exit code 2, as the parser's own).
struct UsageError : Error {
  using Error::Error;
};

// Images and palette files larger than this are refused unread.
constexpr uint64_t kMaxInputBytes = uint64_t{512} << 20;

// A 1024 x 768 picture: its palette and its pixel block (column-major, as in
// the files: pixel (p, q) at 768 p + q).
struct Picture {
  Palette palette{};
  std::vector<uint8_t> pixels = std::vector<uint8_t>(kPixelBlockBytes);
};

// ---- files ----

// Reads a regular file of at most maxBytes, refused from its size before
// anything is read (never a FIFO or a device).
std::vector<uint8_t> ReadWholeFile(const std::string& path, uint64_t maxBytes = kMaxInputBytes);
// The size of a regular file (an error for anything else).
uint64_t FileSize(const std::string& path);
// The file an output name writes: the name itself, or the file a symbolic
// link names. An error for a device, FIFO, socket, folder or a link to
// nothing: only a regular file or a new name is replaced.
std::string OutputTarget(const std::string& path);
// Checks the outputs of one command (option, path) before its work starts:
// each as OutputTarget, and no two of them, nor one of them and one of the
// inputs (what, path), one file (a UsageError).
void CheckOutputs(const std::vector<std::pair<std::string, std::string>>& outputs,
                  const std::vector<std::pair<std::string, std::string>>& inputs = {});
// SIGINT, SIGTERM and SIGHUP remove the temporary files being written, then
// end quarvel as the signal does.
void TakeEndSignals();
// Writes the bytes under a temporary name beside path's file, then renames it
// to it, so that a failure or a signal never leaves a half-written path or a
// temporary file behind. A replaced file's rights are kept.
void WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);
// The same for several files: all are written first, then all renamed; two
// paths that turn out to be one file (a UsageError) write nothing.
void WriteFilesAtomically(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files);

std::vector<uint8_t> PictureFileBytes(const Picture& picture);
// A picture file (787,200 bytes); any other size is an error naming the file.
Picture ReadPictureFile(const std::string& path);

// ---- progress ----

// A one-line progress bar on standard error, shown only when it is a terminal.
class Progress {
 public:
  explicit Progress(std::string label);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;
  void Update(double fraction);  // 0..1

 private:
  std::string label_;
  bool shown_;
  int last_ = -1;
};

// ---- views ----

struct ViewFacts {
  int number;  // 0..255 as asked; 0 and 32..255 take the default overview
  long double xLeft, xRight, yBottom, yTop, bailOut;
  int maxIter;
};
ViewFacts FactsOfView(uint8_t number);
// The picture fraktal writes for this view and palette scheme, byte for byte.
Picture RenderView(uint8_t view, uint8_t scheme, unsigned threads, Progress* progress);
// The same, telling columnDone the number of columns finished after each one.
Picture RenderView(uint8_t view, uint8_t scheme, unsigned threads, const std::function<void(int)>& columnDone);
// The palette fraktal builds for a scheme (all zero for numbers outside 1..7).
Palette SchemePalette(uint8_t scheme);

// ---- images ----

struct Rgba {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;  // row-major, 4 bytes a pixel
};

// An 8-bit indexed PNG of the picture, each 6-bit component v widened to
// 4 v + v / 16 (as the machine's shots). width: the picture scaled to that
// many columns by nearest neighbour (1024 keeps it as it is).
std::vector<uint8_t> IndexedPng(const Picture& picture, int width = kColumns);
// Decodes a PNG or a JPEG (told apart by their first bytes).
Rgba DecodeImage(const std::vector<uint8_t>& bytes, const std::string& name);

enum class Fit { Pad, Stretch, Crop };
// The fit by the name --fit takes (pad, stretch, crop); nothing for another.
std::optional<Fit> FitNamed(std::string_view name);
// The image scaled to 1024 x 768 and quantised to 256 colours of 6-bit components.
Picture PictureOfImage(const Rgba& image, Fit fit, float dither);

// ---- slides ----

// One step of a palette sequence: a palshow key and how many times its single step runs.
struct PaletteStep {
  char key;
  int times;
};
// Parses a list such as "n*32,C,I"; errors name the bad item.
std::vector<PaletteStep> ParseOps(const std::string& list);
// The palette records for diashow: the picture's own palette first, then one
// record after every single step of every item.
std::vector<uint8_t> SlidePalettes(const Palette& start, const std::vector<PaletteStep>& steps);
// How many records the steps give, the first one included.
size_t SlideRecords(const std::vector<PaletteStep>& steps);

// ---- the command line ----

int Main(int argc, char** argv);

}  // namespace quarvel
