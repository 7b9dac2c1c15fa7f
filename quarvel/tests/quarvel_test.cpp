// quarvel as a person runs it: each subcommand's main path, its errors, and
// its files read by the programs themselves.
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <pty.h>
#include <poll.h>
#include <sched.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <iostream>
#include <set>
#include <cstring>
#include <filesystem>

#include "pc/png_file.h"
#include "pc/testing.h"
#include "shared/picture_files.h"

namespace {

namespace fs = std::filesystem;
using pc::testing::Outcome;
using pc::testing::ReadFile;
using pc::testing::TempDir;
using pc::testing::WriteFile;

Outcome Quarvel(const TempDir& dir, const std::vector<std::string>& args) {
  return pc::testing::RunProgram(QUARVEL_BIN_DIR, "quarvel", dir.path(), {}, args);
}

Outcome Program(const TempDir& dir, const std::string& name, const std::string& keys,
                const std::vector<std::string>& args = {}) {
  return pc::testing::RunProgram(QUARVEL_BIN_DIR, name, dir.path(),
                                 {{"PC_DISPLAY", "headless"}, {"PC_KEYS", keys}, {"PC_SHOTS", "shots"}}, args);
}

using Png = pc::testing::PngFile;

// An 8-bit indexed PNG as it is: palette and indices; any other file (an
// image of another kind among them) as none (0 x 0).
Png ReadIndexedPng(const std::string& path) {
  Png png = pc::testing::ReadPng(path);
  return png.ok && png.colorType == PNG_COLOR_TYPE_PALETTE && png.bitDepth == 8 ? png : Png{};
}

uint8_t Widened(uint8_t v) { return static_cast<uint8_t>(4 * (v & 63) + (v & 63) / 16); }

// The PNG shows exactly this palette block and pixel block (column-major).
void ExpectPngShows(const Png& png, const std::string& palette, const std::string& pixels) {
  ASSERT_EQ(png.width, kColumns);
  ASSERT_EQ(png.height, kRows);
  ASSERT_EQ(png.palette.size(), 256u);
  ASSERT_EQ(palette.size(), kPaletteBytes);
  for (size_t k = 0; k < 256; ++k)
    for (size_t c = 0; c < 3; ++c)
      ASSERT_EQ(png.palette[k][c], Widened(static_cast<uint8_t>(palette[3 * k + c]))) << "entry " << k;
  ASSERT_EQ(pixels.size(), kPixelBlockBytes);
  for (int p = 0; p < kColumns; ++p)
    for (int q = 0; q < kRows; ++q)
      ASSERT_EQ(png.At(p, q), static_cast<uint8_t>(pixels[kRows * static_cast<size_t>(p) + static_cast<size_t>(q)]))
          << p << "," << q;
}

void WriteRgbPng(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_RGB;
  ASSERT_TRUE(png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr));
}

// orientation: the EXIF orientation to store (0: no EXIF marker).
void WriteRgbJpeg(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb, int orientation = 0) {
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  jpeg_stdio_dest(&cinfo, f);
  cinfo.image_width = static_cast<JDIMENSION>(w);
  cinfo.image_height = static_cast<JDIMENSION>(h);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 95, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  if (orientation) {
    // Exif header, big-endian TIFF with one IFD entry: orientation (0x0112), SHORT, 1 value.
    const uint8_t exif[] = {'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1,
                            0, static_cast<uint8_t>(orientation), 0, 0, 0, 0, 0, 0};
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, exif, sizeof exif);
  }
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(&rgb[static_cast<size_t>(cinfo.next_scanline) * static_cast<size_t>(w) * 3]);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::fclose(f);
}

// Four flat quadrants: red, green / blue, white.
std::vector<uint8_t> Quadrants(int w, int h) {
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * static_cast<size_t>(h) * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool right = x >= w / 2, bottom = y >= h / 2;
      const std::array<uint8_t, 3> c = !bottom ? (right ? std::array<uint8_t, 3>{0, 255, 0} : std::array<uint8_t, 3>{255, 0, 0})
                                               : (right ? std::array<uint8_t, 3>{255, 255, 255} : std::array<uint8_t, 3>{0, 0, 255});
      std::memcpy(&rgb[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 3], c.data(), 3);
    }
  return rgb;
}

// The colour (6-bit) of pixel (p, q) of a picture file.
std::array<int, 3> ColourAt(const std::string& file, int p, int q) {
  const uint8_t k = static_cast<uint8_t>(file[PictureOffset(p, q)]);
  return {static_cast<uint8_t>(file[3 * k]), static_cast<uint8_t>(file[3 * k + 1]), static_cast<uint8_t>(file[3 * k + 2])};
}

std::vector<std::string> Listing(const TempDir& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::recursive_directory_iterator(dir.path())) names.push_back(fs::relative(e.path(), dir.path()).string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string Entries(const std::string& bytes) { return bytes.substr(0, kPaletteBytes); }

// Palette scheme 3 as its table gives it: eight ramps of 32 entries, i from
// 0 at each ramp's first entry.
std::string SchemeThree() {
  std::string palette;
  for (int k = 0; k < 256; ++k) {
    const int up = 2 * (k % 32), down = 63 - up;
    const int ramps[8][3] = {{up, up, 0},   {63, 63, up}, {63, down, 63}, {63, 0, down},
                             {down, up, 0}, {0, 63, up},  {up, 63, 63},   {down, down, down}};
    for (int c : ramps[k / 32]) palette += static_cast<char>(c);
  }
  return palette;
}

// The picture file of a view, made once for the tests that need one.
const std::string& View27() {
  static const std::string bytes = [] {
    TempDir dir;
    Quarvel(dir, {"render", "--view", "27", "--scheme", "3", "-o", "P"});
    return ReadFile(dir / "P");
  }();
  return bytes;
}

TEST(Render, NoArgumentsGiveFraktalsOwnFile) {
  TempDir a, b;
  ASSERT_EQ(Program(a, "fraktal", "x").code, 0);
  const Outcome o = Quarvel(b, {"render"});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(Listing(b), std::vector<std::string>{"X"});
  const std::string theirs = ReadFile(a / "X"), ours = ReadFile(b / "X");
  ASSERT_EQ(ours.size(), kPictureFileBytes);
  EXPECT_TRUE(ours == theirs);
}

// Runs quarvel in dir with its standard error on a terminal; returns what the terminal showed.
std::string OnTerminal(const TempDir& dir, const std::vector<std::string>& args, int& code) {
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    if (chdir(dir.path().c_str()) != 0) _exit(127);
    std::vector<std::string> all{QUARVEL_BIN_DIR "/quarvel"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  std::string shown;
  char buf[4096];
  for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;) shown.append(buf, static_cast<size_t>(n));
  int status = 0;
  waitpid(pid, &status, 0);
  close(master);
  code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return shown;
}

TEST(Render, ProgressBarOnATerminalOnly) {
  TempDir dir;
  int code = -1;
  const std::string shown = OnTerminal(dir, {"render", "--view", "27", "-o", "P"}, code);
  EXPECT_EQ(code, 0) << shown;
  EXPECT_NE(shown.find("\rview 27 ["), std::string::npos) << shown;
  EXPECT_NE(shown.find("\rview 27 [" + std::string(30, '#') + "] 100%"), std::string::npos) << "30 wide, full";
  EXPECT_NE(shown.find("\rview 27 [" + std::string(15, '#') + std::string(15, '.') + "]  50%"), std::string::npos)
      << "half full at 50%";
  size_t draws = 0;
  for (size_t at = 0; (at = shown.find("\rview 27 [", at)) != std::string::npos; ++at) ++draws;
  EXPECT_LE(draws, 101u) << "each percentage drawn once";
  const Outcome o = Quarvel(dir, {"render", "--view", "27", "-o", "Q"});
  EXPECT_EQ(o.code, 0);
  EXPECT_EQ(o.err, "");
  EXPECT_TRUE(ReadFile(dir / "P") == ReadFile(dir / "Q"));
}

TEST(Render, PictureAndPngOfAnyViewAndScheme) {
  const std::string& p = View27();
  ASSERT_EQ(p.size(), kPictureFileBytes);
  // Scheme 3: entry 0 black, entry 255 (1, 1, 1); bound 64 uses every fourth colour only.
  EXPECT_EQ(p.substr(0, 3), std::string(3, '\0'));
  EXPECT_EQ(p.substr(765, 3), std::string(3, '\1'));
  for (size_t i = kPaletteBytes; i < p.size(); ++i) ASSERT_EQ(static_cast<uint8_t>(p[i]) % 4 == 3 || p[i] == 0, true) << i;
  EXPECT_TRUE(Entries(p) == SchemeThree()) << "the picture file's palette block is scheme 3";

  TempDir dir;
  const Outcome o = Quarvel(dir, {"render", "--view", "27", "--scheme", "3", "--png", "p.png"});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(Listing(dir), std::vector<std::string>{"p.png"});  // only the PNG was asked for
  ExpectPngShows(ReadIndexedPng(dir / "p.png"), SchemeThree(), p.substr(kPaletteBytes));

  // View 0 is the default overview, drawn wide in its own shape; view 1 in its own shape is narrow.
  ASSERT_EQ(Quarvel(dir, {"render", "--view", "0", "-o", "b", "--png", "b.png", "--true-shape"}).code, 0);
  EXPECT_EQ(ReadIndexedPng(dir / "b.png").width, 1114);  // 2.9 : 2 at 768 rows
  ASSERT_EQ(Quarvel(dir, {"render", "--view", "1", "--png", "v1.png", "--true-shape"}).code, 0);
  EXPECT_EQ(ReadIndexedPng(dir / "v1.png").width, 215);
}

TEST(Quarvel, ErrorsOfEverySubcommand) {
  const std::string& p = View27();
  // Exit code 2: the command line (the views and schemes of fraktal's tables
  // included); 1: a file.
  struct Case {
    std::vector<std::string> args;
    std::string message;
    int code;
  };
  const Case cases[] = {
      {{"render", "--view", "abc"}, "--view", 2},
      {{"render", "--view", "32"}, "--view: Value 32 not in range", 2},
      {{"render", "--view", "256"}, "--view", 2},
      {{"render", "--scheme", "8"}, "--scheme: Value 8 not in range", 2},
      {{"render", "--scheme", "0"}, "--scheme", 2},
      {{"render", "--scheme", "-1"}, "--scheme", 2},
      {{"render", "-o", "missing/X"}, "cannot write missing/X", 1},
      {{"render", "-o", "folder"}, "cannot write folder", 1},
      {{"render", "--bogus"}, "--bogus", 2},
      {{}, "subcommand", 2},
      {{"topng", "nothere"}, "cannot read nothere", 1},
      {{"topng", "short"}, "short: 1000 bytes, neither a picture file", 1},
      {{"topng", "P", "-o", "missing/p.png"}, "cannot write missing/p.png", 1},
      {{"topng", "P", "--aspect", "4x3"}, "--aspect", 2},
      {{"topng", "slide.SCR"}, "name its palette file with --pal", 1},
      {{"topng", "slide.SCR", "--pal", "short", "--record", "1"}, "short: 1 palettes, no palette 1", 1},
      {{"frompng", "short", "-o", "Y"}, "short: neither a PNG nor a JPEG", 1},
      {{"frompng", "broken.png", "-o", "Y"}, "broken.png: not a readable PNG", 1},
      {{"frompng", "nothere.jpg", "-o", "Y"}, "cannot read nothere.jpg", 1},
      {{"frompng", "P"}, "--output", 2},
      {{"frompng", "broken.png", "-o", "Y", "--fit", "zoom"}, "--fit", 2},
      {{"slides", "short"}, "short: 1000 bytes, not a picture file", 1},
      {{"slides", "slide.SCR"}, "786432 bytes, not a picture file", 1},
      {{"slides", "P", "--ops", "q"}, "bad item \"q\"", 2},
      {{"slides", "P", "--ops", "n*0"}, "bad item \"n*0\"", 2},
      {{"slides", "P", "--ops", "n,,N"}, "bad item \"\"", 2},
      {{"slides", "P", "--ops", "C*200"}, "more than", 2},
      {{"slides", "P", "-o", "missing/m"}, "cannot write missing/m", 1},
      {{"gallery", "P"}, "P is not a folder", 1},
      {{"gallery", "g", "--views", "32"}, "--views: \"32\" is not a number from 0 to 31", 2},
      {{"gallery", "g", "--schemes", "0,7"}, "--schemes: \"0\" is not a number from 1 to 7", 2},
      {{"gallery", "g", "--schemes", "x"}, "--schemes", 2},
      {{"render", "--threads", "5000"}, "--threads", 2},
      {{"frompng", "broken.png", "-o", "Y", "--dither", "nan"}, "--dither", 2},
      {{"topng", "big"}, "big: 8589934592 bytes, neither a picture file", 1},
      {{"slides", "big"}, "big: 8589934592 bytes, not a picture file", 1},
      {{"frompng", "big", "-o", "Y"}, "big: too large", 1},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFile(dir / "P", p);
    WriteFile(dir / "short", std::string(1000, 'x'));
    WriteFile(dir / "slide.SCR", p.substr(kPaletteBytes));
    WriteFile(dir / "broken.png", std::string("\x89PNG\r\n\x1a\n", 8) + "garbage");
    WriteFile(dir / "big", "");
    fs::create_directory(dir / "folder");
    fs::resize_file(dir / "big", uint64_t{8} << 30);  // sparse: refused from its size, never read
    const std::vector<std::string> before = Listing(dir);
    const Outcome o = Quarvel(dir, c.args);
    std::string line = c.args.empty() ? "(none)" : c.args[0];
    for (size_t i = 1; i < c.args.size(); ++i) line += " " + c.args[i];
    EXPECT_EQ(o.code, c.code) << line << ": " << o.err;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << line << ": " << o.err;
    EXPECT_EQ(o.err.find('\n'), o.err.size() - 1) << line << ": one line, not " << o.err;
    EXPECT_EQ(o.out, "") << line;
    EXPECT_EQ(Listing(dir), before) << line << ": nothing written, no temporary file left";
  }
}

// Every output of every subcommand replaces only a regular file or a new
// name: whatever else the name is stays as it was, and nothing is left beside it.
TEST(Quarvel, OutputsReplaceOnlyRegularFilesOrNewNames) {
  const std::string& p = View27();
  struct Output {
    std::vector<std::string> args;
    const char* name;  // the file the output writes
  };
  const Output outputs[] = {
      {{"render", "--view", "1", "-o", "N"}, "N"},
      {{"render", "--view", "1", "--png", "N"}, "N"},
      {{"topng", "P", "-o", "N"}, "N"},
      {{"frompng", "q.png", "-o", "N"}, "N"},
      {{"slides", "P", "-o", "N"}, "N.PAL"},
  };
  std::set<std::string> skipped;
  for (const pc::testing::NodeKind kind : pc::testing::kNodeKinds) {
    for (const Output& out : outputs) {
      TempDir dir;
      WriteFile(dir / "P", p);
      WriteRgbPng(dir / "q.png", 16, 16, Quadrants(16, 16));
      if (!pc::testing::MakeNode(kind, dir / out.name)) {
        skipped.insert(pc::testing::KindName(kind));
        continue;
      }
      const auto before = pc::testing::LookAll(dir.path());
      const Outcome o = Quarvel(dir, out.args);
      const std::string what = out.args[0] + " " + out.args[out.args.size() - 2] + " on " + pc::testing::KindName(kind);
      EXPECT_EQ(o.code, 1) << what << ": " << o.err;
      // The reason names what is there.
      EXPECT_NE(o.err.find(std::string("cannot write ") + out.name + ": " + pc::testing::KindName(kind)), std::string::npos)
          << what << ": " << o.err;
      EXPECT_EQ(pc::testing::LookAll(dir.path()), before) << what;
    }
  }
  if (!skipped.empty()) std::cout << "not made here (needs root): " << *skipped.begin() << "\n";

  // Two outputs on one file, or an output on an input the command reads: a
  // usage error, nothing written. "same" is a second name of the folder "sub".
  // The message names the two options (or the input) by what the command line calls them.
  const struct {
    std::vector<std::string> args;
    const char* names;
  } clashes[] = {
      {{"render", "-o", "A", "--png", "A"}, "-o and --png both name the file A"},
      {{"render", "-o", "A", "--png", "./A"}, "-o and --png both name the file ./A"},
      {{"render", "-o", "B", "--png", "toB"}, "-o and --png both name the file toB"},
      {{"render", "-o", "sub/../A", "--png", "A"}, "-o and --png both name the file A"},
      {{"render", "-o", "sub/pic", "--png", "same/pic"}, "-o and --png both name the file same/pic"},
      {{"topng", "P", "-o", "P"}, "FILE and -o both name the file P"},
      // the slide picture's own palette file
      {{"topng", "sub/m.SCR", "-o", "same/m.PAL"}, "--pal and -o both name the file same/m.PAL"},
      {{"frompng", "same/q.png", "-o", "sub/q.png"}, "IMAGE and -o both name the file sub/q.png"},
      {{"slides", "sub/m.PAL", "-o", "same/m"}, "PICTURE and the .PAL file both name the file same/m.PAL"},
  };
  for (const auto& [args, names] : clashes) {
    TempDir dir;
    WriteFile(dir / "B", "old");
    fs::create_directory(dir / "sub");
    fs::create_symlink("B", dir / "toB");
    fs::create_directory_symlink("sub", dir / "same");
    WriteFile(dir / "P", p);
    WriteFile(dir / "sub/m.SCR", p.substr(kPaletteBytes));
    WriteFile(dir / "sub/m.PAL", p);  // a picture file by its size, a palette file of one record and a tail
    WriteRgbPng(dir / "sub/q.png", 16, 16, Quadrants(16, 16));
    std::string line;
    for (const auto& a : args) line += " " + a;
    const auto before = pc::testing::LookAll(dir.path());
    const Outcome o = Quarvel(dir, args);
    EXPECT_EQ(o.code, 2) << line << ": " << o.err;
    EXPECT_EQ(o.err, std::string("quarvel: ") + names + " (quarvel --help for usage)\n") << line;
    EXPECT_EQ(pc::testing::LookAll(dir.path()), before) << line;
  }

  // What may be written: a link's file is replaced through it, a hard link's
  // other name keeps its bytes, a name as long as a folder entry may be.
  TempDir dir;
  WriteFile(dir / "P", p);
  WriteFile(dir / "T", "old");
  fs::create_symlink("T", dir / "L");
  WriteFile(dir / "H", "old");
  fs::create_hard_link(dir / "H", dir / "other");
  const std::string longName(250, 'n');
  for (const char* name : {"L", "H"}) ASSERT_EQ(Quarvel(dir, {"topng", "P", "-o", name}).code, 0) << name;
  // Two new names that differ in their first letter only are two files.
  ASSERT_EQ(Quarvel(dir, {"render", "--view", "1", "-o", "xN", "--png", "yN"}).code, 0);
  EXPECT_EQ(ReadFile(dir / "xN").size(), kPictureFileBytes);
  EXPECT_EQ(ReadFile(dir / "yN").substr(1, 3), "PNG");
  // Two outputs on two files that are there, in one folder: both replaced.
  WriteFile(dir / "X", "old");
  WriteFile(dir / "Y.png", "old");
  ASSERT_EQ(Quarvel(dir, {"render", "--view", "1", "-o", "X", "--png", "Y.png"}).code, 0);
  EXPECT_EQ(ReadFile(dir / "X").size(), kPictureFileBytes);
  EXPECT_EQ(ReadFile(dir / "Y.png").substr(1, 3), "PNG");
  ASSERT_EQ(Quarvel(dir, {"slides", "P", "-o", longName.substr(0, 251)}).code, 0);
  EXPECT_TRUE(fs::is_symlink(dir / "L"));
  EXPECT_EQ(ReadFile(dir / "T").substr(1, 3), "PNG");
  EXPECT_EQ(ReadFile(dir / "H").substr(1, 3), "PNG");
  EXPECT_EQ(ReadFile(dir / "other"), "old");
  EXPECT_EQ(ReadFile(dir / (longName.substr(0, 251) + ".SCR")).size(), kPixelBlockBytes);
  for (const auto& name : Listing(dir)) EXPECT_EQ(name.find(".quarvel-"), std::string::npos) << name;
}

// Two names of one file that is not there yet are one file only once it is
// made: here a folder mounted on a second name (as a disk that ignores case
// gives two names too), where the names themselves tell nothing.
TEST(Quarvel, TwoNamesOfOneNewFileWriteNothing) {
  TempDir dir;
  fs::create_directory(dir / "a");
  fs::create_directory(dir / "b");
  const uid_t uid = geteuid();
  const gid_t gid = getegid();
  const pid_t pid = fork();
  if (pid == 0) {
    // b mounted on a, in a mount namespace (and a user namespace, for a
    // user without root) of this process's own.
    const auto put = [](const char* file, const std::string& text) {
      const int fd = ::open(file, O_WRONLY);
      const bool ok = fd >= 0 && write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
      if (fd >= 0) close(fd);
      return ok;
    };
    if (chdir(dir.path().c_str()) != 0) _exit(126);
    if (unshare(CLONE_NEWNS) != 0) {
      if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) _exit(77);
      put("/proc/self/setgroups", "deny");
      if (!put("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
          !put("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1"))
        _exit(77);
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 || mount("a", "b", nullptr, MS_BIND, nullptr) != 0)
      _exit(77);
    const int err = ::open(".err", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, STDERR_FILENO);
    execl(QUARVEL_BIN_DIR "/quarvel", "quarvel", "render", "--view", "1", "-o", "a/pic", "--png", "b/pic", nullptr);
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace here";
  EXPECT_EQ(WEXITSTATUS(status), 2) << ReadFile(dir / ".err");
  EXPECT_EQ(ReadFile(dir / ".err"), "quarvel: a/pic and b/pic both name the file b/pic (quarvel --help for usage)\n");
  EXPECT_EQ(Listing(dir), (std::vector<std::string>{".err", "a", "b"})) << "nothing written, no file left empty";
}

// The rights of what quarvel writes: a new file has what the umask leaves of
// rw-rw-rw-; a file replaced (also through a link) keeps its rights and group.
TEST(Quarvel, NewFilesFollowTheUmaskAndReplacedOnesKeepTheirRights) {
  const auto modeOf = [](const fs::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0u;
  };
  const struct {
    mode_t umask;
    mode_t mode;
  } cases[] = {{022, 0644}, {077, 0600}, {002, 0664}, {027, 0640}, {0, 0666}};
  for (const auto& c : cases) {
    TempDir dir;
    const mode_t old = umask(c.umask);
    const Outcome render = Quarvel(dir, {"render", "--view", "1", "-o", "N", "--png", "N.png"});
    const Outcome topng = Quarvel(dir, {"topng", "N", "-o", "T.png"});
    umask(old);
    ASSERT_EQ(render.code, 0) << render.err;
    ASSERT_EQ(topng.code, 0) << topng.err;
    for (const char* name : {"N", "N.png", "T.png"}) EXPECT_EQ(modeOf(dir / name), c.mode) << name << " under umask 0" << std::oct << c.umask;
  }

  // Under umask 077 (which would give rw-------): rw----r-- and rw-r----- stay.
  TempDir dir;
  WriteFile(dir / "P", View27());
  WriteFile(dir / "R", "old");
  WriteFile(dir / "target", "old");
  fs::create_symlink("target", dir / "L");
  ASSERT_EQ(::chmod((dir / "R").c_str(), 0604), 0);
  ASSERT_EQ(::chmod((dir / "target").c_str(), 0640), 0);
  // Another group of this user's (any group, for root), where there is one.
  gid_t other = getegid();
  if (geteuid() == 0) {
    other = getegid() + 4242;
  } else {
    gid_t groups[256];
    const int n = getgroups(256, groups);
    for (int i = 0; i < n; ++i)
      if (groups[i] != getegid()) other = groups[i];
  }
  ASSERT_EQ(::chown((dir / "R").c_str(), static_cast<uid_t>(-1), other), 0);
  const mode_t old = umask(077);
  const Outcome r = Quarvel(dir, {"topng", "P", "-o", "R"});
  const Outcome l = Quarvel(dir, {"slides", "P", "-o", "L"});  // writes L.SCR, L.PAL: new
  const Outcome t = Quarvel(dir, {"topng", "P", "-o", "L"});
  umask(old);
  ASSERT_EQ(r.code, 0) << r.err;
  ASSERT_EQ(l.code, 0) << l.err;
  ASSERT_EQ(t.code, 0) << t.err;
  EXPECT_EQ(ReadFile(dir / "R").substr(1, 3), "PNG");
  EXPECT_EQ(modeOf(dir / "R"), 0604u);
  EXPECT_EQ(modeOf(dir / "target"), 0640u);
  EXPECT_EQ(modeOf(dir / "L.SCR"), 0600u);
  struct stat st {};
  ASSERT_EQ(::stat((dir / "R").c_str(), &st), 0);
  EXPECT_EQ(st.st_gid, other) << "the replaced file's group";
}

// A file over the user's size limit (ulimit -f) is a write that fails: one
// line, exit code 1, no temporary file and no output left; with two outputs,
// the one that fitted is not left alone either.
TEST(Quarvel, AFileOverTheSizeLimitIsAFailedWrite) {
  const struct {
    rlim_t limit;
    std::vector<std::string> args;
    const char* fails;
  } cases[] = {
      {100 * 1024, {"render", "--view", "1", "-o", "big"}, "big"},
      // The picture (786,432 bytes) fits under 900 KiB; 1,537 palettes do not.
      {900 * 1024, {"slides", "P", "--ops", "C*2", "-o", "S"}, "S.PAL"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    WriteFile(dir / "P", View27());
    const auto before = Listing(dir);
    rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = c.limit;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const Outcome o = Quarvel(dir, c.args);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &old), 0);
    EXPECT_EQ(o.code, 1) << c.fails << ": " << o.err;
    EXPECT_EQ(o.err, std::string("quarvel: cannot write ") + c.fails + ": File too large\n");
    EXPECT_EQ(Listing(dir), before) << c.fails;
  }
}

// A signal that ends quarvel while it writes leaves no temporary file: the
// signal comes at a range of moments, some of them while files are written.
TEST(Quarvel, AnEndingSignalLeavesNoTemporaryFile) {
  TempDir dir;
  WriteFile(dir / "P", View27());
  int killed = 0;
  for (int delayUs = 0; delayUs < 40000; delayUs += 2000) {
    const Outcome o = pc::testing::RunProgram(QUARVEL_BIN_DIR, "quarvel", dir.path(), {},
                                              {"slides", "P", "--ops", "n*255", "-o", "S"}, [&](pid_t pid) {
                                                usleep(static_cast<useconds_t>(delayUs));
                                                kill(pid, SIGTERM);
                                              });
    killed += o.code == 128 + SIGTERM;
    for (const auto& name : Listing(dir)) ASSERT_EQ(name.find(".quarvel-"), std::string::npos) << name << " after " << delayUs << " us";
    // A new name is there only with its whole file, never empty.
    for (const auto& [name, size] : {std::pair{"S.SCR", kPixelBlockBytes}, std::pair{"S.PAL", 256 * kPaletteBytes}}) {
      if (fs::exists(dir / name)) {
        ASSERT_EQ(fs::file_size(dir / name), size) << name << " after " << delayUs << " us";
      }
      fs::remove(dir / name);
    }
  }
  EXPECT_GT(killed, 0);
}

// The same signal at a moment quarvel is known to hold a temporary file: it is
// stopped as the first one is made, and ended only if one is still there.
TEST(Quarvel, ASignalWhileATemporaryFileIsThereRemovesIt) {
  TempDir dir;
  WriteFile(dir / "P", View27());
  const auto temporaries = [&] {
    int n = 0;
    for (const auto& name : Listing(dir)) n += name.find(".quarvel-") != std::string::npos;
    return n;
  };
  int caught = 0;
  for (int attempt = 0; attempt < 20 && caught < 3; ++attempt) {
    const int watch = inotify_init1(IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(inotify_add_watch(watch, dir.path().c_str(), IN_CREATE), 0);
    bool ended = false;
    const Outcome o = pc::testing::RunProgram(QUARVEL_BIN_DIR, "quarvel", dir.path(), {},
                                              {"slides", "P", "--ops", "C*2", "-o", "S"}, [&](pid_t pid) {
      alignas(inotify_event) char buf[4096];
      for (;;) {
        pollfd pfd{watch, POLLIN, 0};
        if (poll(&pfd, 1, 10000) <= 0) return;
        const ssize_t n = read(watch, buf, sizeof buf);
        if (n <= 0) return;
        bool temporary = false;
        for (ssize_t at = 0; at < n;) {
          const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
          temporary |= e->len > 0 && std::string(e->name).rfind(".quarvel-", 0) == 0;
          at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
        if (temporary) break;
      }
      kill(pid, SIGSTOP);
      int status = 0;
      waitpid(pid, &status, WUNTRACED);
      if (temporaries() > 0) {
        ++caught;
        ended = true;
        kill(pid, SIGTERM);
      }
      kill(pid, SIGCONT);
    });
    close(watch);
    EXPECT_EQ(o.code, ended ? 128 + SIGTERM : 0) << o.err;
    ASSERT_EQ(temporaries(), 0) << "attempt " << attempt;
    for (const char* name : {"S.SCR", "S.PAL"}) {
      if (fs::exists(dir / name)) {
        ASSERT_GT(fs::file_size(dir / name), 0u) << name;
      }
      fs::remove(dir / name);
    }
  }
  if (caught == 0) GTEST_SKIP() << "quarvel was never stopped while it held a temporary file";
}

// JPEGs that are damaged, or progressive ones that repeat their scans without
// end, are refused with the decoder's reason instead of shown.
TEST(Frompng, DamagedAndEndlesslyProgressiveJpegsAreRefused) {
  TempDir dir;
  WriteRgbJpeg(dir / "q.jpg", 256, 192, Quadrants(256, 192));
  const std::string whole = ReadFile(dir / "q.jpg");
  WriteFile(dir / "cut.jpg", whole.substr(0, whole.size() / 2));

  // A progressive grey image of two scans, DC then AC, its DC scan then
  // repeated 1,000 times: each repeat is valid and changes nothing, and each
  // costs the decoder a pass over the image.
  {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &mem, &size);
    cinfo.image_width = cinfo.image_height = 512;
    cinfo.input_components = 1;
    cinfo.in_color_space = JCS_GRAYSCALE;
    jpeg_set_defaults(&cinfo);
    jpeg_scan_info scans[2] = {{1, {0}, 0, 0, 0, 0}, {1, {0}, 1, 63, 0, 0}};
    cinfo.scan_info = scans;
    cinfo.num_scans = 2;
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(512);
    for (int y = 0; y < 512; ++y) {
      for (int x = 0; x < 512; ++x) row[static_cast<size_t>(x)] = static_cast<uint8_t>(x ^ y);
      JSAMPROW r = row.data();
      jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    const std::string bytes(reinterpret_cast<char*>(mem), size);
    std::free(mem);
    const size_t dc = bytes.find("\xFF\xDA"), ac = bytes.find("\xFF\xDA", dc + 2);
    ASSERT_NE(ac, std::string::npos);
    std::string repeated = bytes.substr(0, ac);
    for (int i = 0; i < 1000; ++i) repeated += bytes.substr(dc, ac - dc);
    WriteFile(dir / "scans.jpg", repeated + bytes.substr(ac));
    WriteFile(dir / "two.jpg", bytes);
  }
  ASSERT_EQ(Quarvel(dir, {"frompng", "two.jpg", "-o", "T"}).code, 0) << "the image itself is sound";
  const struct {
    const char* file;
    const char* says;
  } cases[] = {{"cut.jpg", "Premature end of JPEG file"}, {"scans.jpg", "more than 64 scans"}};
  for (const auto& c : cases) {
    const Outcome o = Quarvel(dir, {"frompng", c.file, "-o", "Y"});
    EXPECT_EQ(o.code, 1) << c.file;
    EXPECT_NE(o.err.find(std::string(c.file) + ": not a readable JPEG (" + c.says), std::string::npos) << o.err;
    EXPECT_FALSE(fs::exists(dir / "Y")) << c.file;
  }
}

// A CMYK JPEG of four flat quadrants, as libjpeg stores the bytes given
// (colourSpace: JCS_CMYK, or JCS_YCCK, Adobe's transform of it).
void WriteCmykJpeg(const std::string& path, const std::array<std::array<uint8_t, 4>, 4>& quadrants, J_COLOR_SPACE colourSpace,
                   bool adobeMarker) {
  constexpr int w = 128, h = 96;
  jpeg_compress_struct cinfo{};
  jpeg_error_mgr err{};
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  jpeg_stdio_dest(&cinfo, f);
  cinfo.image_width = w;
  cinfo.image_height = h;
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_CMYK;
  jpeg_set_defaults(&cinfo);
  jpeg_set_colorspace(&cinfo, colourSpace);
  cinfo.write_Adobe_marker = adobeMarker;
  jpeg_set_quality(&cinfo, 95, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<uint8_t> row(w * 4);
  while (cinfo.next_scanline < h) {
    for (int x = 0; x < w; ++x)
      std::memcpy(&row[static_cast<size_t>(x) * 4], quadrants[(cinfo.next_scanline >= h / 2 ? 2 : 0) + (x >= w / 2 ? 1 : 0)].data(), 4);
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&cinfo, &r, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::fclose(f);
}

// CMYK JPEGs are made RGB: R = 255 (1 - C)(1 - K), G from M, B from Y, on
// the inks as stored, which with Adobe's marker are inverted (255 for none).
TEST(Frompng, CmykJpegsBecomeTheirRgbColours) {
  // The stored bytes C, M, Y, K of the four quadrants (top left, top right,
  // bottom left, bottom right).
  const std::array<std::array<uint8_t, 4>, 4> stored{{{255, 128, 0, 204}, {0, 255, 255, 255}, {255, 255, 255, 255}, {64, 192, 255, 128}}};
  using C = std::array<int, 3>;
  // Worked by hand, in 6-bit components (a quarter of 0..255).
  // Inverted: R = C K / 255. 255 128 0 204: 204, 102.4, 0 -> 51, 25.6, 0;
  // 0 255 255 255: 0, 255, 255; 255s: white; 64 192 255 128: 32.1, 96.4, 128 -> 8, 24.1, 32.
  const C inverted[4] = {{51, 26, 0}, {0, 63, 63}, {63, 63, 63}, {8, 24, 32}};
  // As stored: R = (255 - C)(255 - K) / 255. 255 128 0 204: 0, 25.4, 51 -> 0, 6.4, 12.8;
  // K 255 is black; 64 192 255 128: 95.1, 31.4, 0 -> 23.8, 7.8, 0.
  const C plain[4] = {{0, 6, 13}, {0, 0, 0}, {0, 0, 0}, {24, 8, 0}};
  const struct {
    const char* name;
    J_COLOR_SPACE space;
    bool adobe;
    const C* expected;
  } cases[] = {{"cmyk-adobe.jpg", JCS_CMYK, true, inverted}, {"ycck.jpg", JCS_YCCK, true, inverted}, {"cmyk.jpg", JCS_CMYK, false, plain}};
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteCmykJpeg(dir / c.name, stored, c.space, c.adobe);
    const Outcome o = Quarvel(dir, {"frompng", c.name, "-o", "P"});
    ASSERT_EQ(o.code, 0) << o.err;
    const std::string file = ReadFile(dir / "P");
    const int at[4][2] = {{256, 192}, {768, 192}, {256, 576}, {768, 576}};
    for (int k = 0; k < 4; ++k) {
      const C got = ColourAt(file, at[k][0], at[k][1]);
      for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(got[static_cast<size_t>(i)], c.expected[k][static_cast<size_t>(i)], 2) << "quadrant " << k << ": " << got[0] << "," << got[1] << "," << got[2];
    }
  }
}

TEST(Topng, PictureFileAndSlidePictureWithPalette) {
  const std::string& p = View27();
  TempDir dir;
  WriteFile(dir / "P", p);
  Outcome o = Quarvel(dir, {"topng", "P"});
  ASSERT_EQ(o.code, 0) << o.err;
  ExpectPngShows(ReadIndexedPng(dir / "P.png"), Entries(p), p.substr(kPaletteBytes));

  // A slide picture takes its palette from NAME.PAL, record 0 unless told.
  std::string pal = Entries(p) + std::string(kPaletteBytes, '\x3f') + "tail";
  WriteFile(dir / "m.SCR", p.substr(kPaletteBytes));
  WriteFile(dir / "m.PAL", pal);
  ASSERT_EQ(Quarvel(dir, {"topng", "m.SCR", "-o", "m0.png"}).code, 0);
  ExpectPngShows(ReadIndexedPng(dir / "m0.png"), Entries(p), p.substr(kPaletteBytes));
  ASSERT_EQ(Quarvel(dir, {"topng", "m.SCR", "--pal", "m.PAL", "--record", "1", "-o", "m1.png"}).code, 0);
  ExpectPngShows(ReadIndexedPng(dir / "m1.png"), std::string(kPaletteBytes, '\x3f'), p.substr(kPaletteBytes));

  // --aspect: the same 768 rows at another shape; 4:3 keeps the picture as it is.
  ASSERT_EQ(Quarvel(dir, {"topng", "P", "--aspect", "4:3", "-o", "a.png"}).code, 0);
  EXPECT_EQ(ReadFile(dir / "a.png"), ReadFile(dir / "P.png"));
  ASSERT_EQ(Quarvel(dir, {"topng", "P", "--aspect", "2:3", "-o", "b.png"}).code, 0);
  const Png b = ReadIndexedPng(dir / "b.png");
  ASSERT_EQ(b.width, 512);
  ASSERT_EQ(b.height, kRows);
  EXPECT_EQ(b.At(100, 300), static_cast<uint8_t>(p[PictureOffset(200, 300)]));
}

TEST(Frompng, PngAndJpegBecomePictureFilesThatPalshowShows) {
  TempDir dir;
  WriteRgbPng(dir / "q.png", 200, 150, Quadrants(200, 150));
  WriteRgbPng(dir / "wide.png", 200, 100, Quadrants(200, 100));
  WriteRgbJpeg(dir / "q.jpg", 64, 48, Quadrants(64, 48));
  // Stored on its side, to be turned a quarter clockwise: red, green above blue, white.
  WriteRgbJpeg(dir / "side.jpg", 64, 48, Quadrants(64, 48), 6);
  for (const auto& args : std::vector<std::vector<std::string>>{{"frompng", "q.png", "-o", "A"},
                                                                  {"frompng", "q.jpg", "-o", "J"},
                                                                  {"frompng", "wide.png", "-o", "W"},
                                                                  {"frompng", "side.jpg", "-o", "T"},
                                                                  {"frompng", "wide.png", "-o", "S", "--fit", "stretch"},
                                                                  {"frompng", "wide.png", "-o", "C", "--fit", "crop"}}) {
    const Outcome o = Quarvel(dir, args);
    ASSERT_EQ(o.code, 0) << args[1] << ": " << o.err;
    ASSERT_EQ(ReadFile(dir / args[3]).size(), kPictureFileBytes) << args[3];
  }
  using C = std::array<int, 3>;
  const C red{63, 0, 0}, green{0, 63, 0}, blue{0, 0, 63}, white{63, 63, 63}, black{0, 0, 0};
  const auto near = [](C a, C b) { return std::abs(a[0] - b[0]) <= 2 && std::abs(a[1] - b[1]) <= 2 && std::abs(a[2] - b[2]) <= 2; };
  struct Probe {
    const char* file;
    int p, q;
    C colour;
  };
  const Probe probes[] = {
      {"A", 256, 192, red}, {"A", 768, 192, green}, {"A", 256, 576, blue}, {"A", 768, 576, white},
      {"J", 256, 192, red}, {"J", 768, 192, green}, {"J", 256, 576, blue}, {"J", 768, 576, white},
      // 2:1 padded: bars above and below, the quadrants between rows 128 and 639.
      {"W", 512, 60, black}, {"W", 512, 700, black}, {"W", 256, 200, red}, {"W", 768, 560, white},
      {"S", 256, 10, red}, {"S", 768, 760, white},
      // cropped: the middle 150 of 200 columns fill the width.
      {"C", 5, 5, red}, {"C", 1018, 762, white},
      // turned upright: 48 x 64, padded to 576 columns in the middle; the
      // stored left half (red above blue) is now the top (blue left of red).
      {"T", 100, 384, black}, {"T", 900, 384, black}, {"T", 350, 150, blue}, {"T", 650, 150, red},
      {"T", 350, 600, white}, {"T", 650, 600, green},
  };
  for (const Probe& pr : probes) {
    const C got = ColourAt(ReadFile(dir / pr.file), pr.p, pr.q);
    EXPECT_TRUE(near(got, pr.colour)) << pr.file << " (" << pr.p << "," << pr.q << "): " << got[0] << "," << got[1] << "," << got[2];
  }
  // Every EXIF orientation, stored red, green above blue, white. Where the
  // stored first row and first column show: 2 mirrored across, 3 half a turn,
  // 4 mirrored up-down, 5 row 0 on the left and column 0 on top, 6 row 0 on
  // the right and column 0 on top, 7 row 0 on the right and column 0 at the
  // bottom, 8 row 0 on the left and column 0 at the bottom. 2 to 4 fill the
  // screen; 5 to 8 stand 48 x 64, in the middle 576 columns.
  struct Turned {
    int orientation;
    C topLeft, topRight, bottomLeft, bottomRight;
  };
  const Turned turned[] = {
      {2, green, red, white, blue}, {3, white, blue, green, red}, {4, blue, white, red, green},
      {5, red, blue, green, white}, {6, blue, red, white, green}, {7, white, green, blue, red},
      {8, green, white, red, blue},
  };
  for (const Turned& t : turned) {
    SCOPED_TRACE(t.orientation);
    const std::string name = "O" + std::to_string(t.orientation);
    WriteRgbJpeg(dir / (name + ".jpg"), 64, 48, Quadrants(64, 48), t.orientation);
    const Outcome o = Quarvel(dir, {"frompng", name + ".jpg", "-o", name});
    ASSERT_EQ(o.code, 0) << o.err;
    const std::string file = ReadFile(dir / name);
    const bool upright = t.orientation >= 5;
    const int left = upright ? 350 : 256, right = upright ? 650 : 768, top = upright ? 150 : 192, bottom = upright ? 600 : 576;
    const std::pair<std::array<int, 2>, C> quadrants[] = {
        {{left, top}, t.topLeft}, {{right, top}, t.topRight}, {{left, bottom}, t.bottomLeft}, {{right, bottom}, t.bottomRight}};
    for (const auto& [at, colour] : quadrants) {
      const C got = ColourAt(file, at[0], at[1]);
      EXPECT_TRUE(near(got, colour)) << "(" << at[0] << "," << at[1] << "): " << got[0] << "," << got[1] << "," << got[2];
    }
    if (upright) {
      EXPECT_TRUE(near(ColourAt(file, 100, 384), black)) << "padded at the sides";
    }
  }
  // 6-bit components only.
  const std::string a = ReadFile(dir / "A");
  for (size_t i = 0; i < kPaletteBytes; ++i) ASSERT_LT(static_cast<uint8_t>(a[i]), 64) << i;

  // palshow shows it in its own colours: the shot at its first command wait.
  const Outcome o = Program(dir, "palshow", "x<esc>", {"J"});
  ASSERT_EQ(o.code, 0) << o.err;
  const std::string j = ReadFile(dir / "J");
  ExpectPngShows(ReadIndexedPng(dir / "shots/0002.png"), Entries(j), j.substr(kPaletteBytes));
}

TEST(Slides, DiashowShowsThePictureWithOnePalettePerKey) {
  const std::string& p = View27();
  TempDir dir;
  WriteFile(dir / "P", p);
  Outcome o = Quarvel(dir, {"slides", "P", "--ops", "n*2,1,@"});
  ASSERT_EQ(o.code, 0) << o.err;
  EXPECT_TRUE(ReadFile(dir / "mandl00v.SCR") == p.substr(kPaletteBytes));
  const std::string pal = ReadFile(dir / "mandl00v.PAL");
  ASSERT_EQ(pal.size(), 5 * kPaletteBytes);
  const auto record = [&](size_t k) { return pal.substr(k * kPaletteBytes, kPaletteBytes); };
  EXPECT_EQ(record(0), Entries(p));
  EXPECT_EQ(record(1), Entries(p).substr(3) + Entries(p).substr(0, 3));  // one rotation
  EXPECT_EQ(record(2), Entries(p).substr(6) + Entries(p).substr(0, 6));
  std::string swapped = record(2);
  for (size_t k = 0; k < 256; ++k) std::swap(swapped[3 * k + 1], swapped[3 * k + 2]);  // '1': green and blue
  EXPECT_EQ(record(3), swapped);
  EXPECT_EQ(record(4), Entries(p));

  // Intro, the picture with the adapter's colours, then one palette per key;
  // the key after the last one ends the show.
  o = Program(dir, "diashow", "xaaaaaa");
  ASSERT_EQ(o.code, 0) << o.err;
  for (size_t k = 0; k < 5; ++k) {
    char shot[32];
    std::snprintf(shot, sizeof shot, "shots/%04zu.png", k + 3);
    ExpectPngShows(ReadIndexedPng(dir / shot), record(k), p.substr(kPaletteBytes));
  }
  EXPECT_FALSE(fs::exists(dir / "shots/0008.png"));

  // The repeating keys give a full cycle of records; the default is one full rotation.
  ASSERT_EQ(Quarvel(dir, {"slides", "P", "-o", "big", "--ops", "C,I,R"}).code, 0);
  EXPECT_EQ(ReadFile(dir / "big.PAL").size(), (1 + 768 + 64 + 256) * kPaletteBytes);
  EXPECT_EQ(ReadFile(dir / "big.PAL").substr(768 * kPaletteBytes, kPaletteBytes), Entries(p));
  ASSERT_EQ(Quarvel(dir, {"slides", "P", "-o", "plain.scr"}).code, 0);  // the base name, either extension
  EXPECT_EQ(ReadFile(dir / "plain.PAL").size(), 257 * kPaletteBytes);
  EXPECT_TRUE(ReadFile(dir / "plain.SCR") == p.substr(kPaletteBytes));
}

TEST(Gallery, PngsAndContactSheet) {
  TempDir dir;
  // The folder is made, with its parents. Ten files, one after another: more
  // than quarvel has in writing at once.
  const Outcome o = Quarvel(dir, {"gallery", "a/g/", "--views", "27,29,0", "--schemes", "1,2,7"});
  ASSERT_EQ(o.code, 0) << o.err;
  std::vector<std::string> expected{"a", "a/g", "a/g/index.html"};
  for (const char* v : {"00", "27", "29"})
    for (const char* s : {"1", "2", "7"}) expected.push_back(std::string("a/g/view") + v + "-s" + s + ".png");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Listing(dir), expected);
  const std::string html = ReadFile(dir / "a/g/index.html");
  for (const char* text : {"src=\"view27-s1.png\"", "bound 64", "bound 256", "bound 3072", "x \u22121.42 to \u22121.24",
                           "bail-out 4"})
    EXPECT_NE(html.find(text), std::string::npos) << text;
  // The PNG of view 27 in scheme 7 is fraktal's picture of that view.
  TempDir r;
  ASSERT_EQ(Quarvel(r, {"render", "--view", "27", "-o", "P"}).code, 0);
  const std::string p = ReadFile(r / "P");
  ExpectPngShows(ReadIndexedPng(dir / "a/g/view27-s7.png"), Entries(p), p.substr(kPaletteBytes));
}

TEST(Quarvel, HelpAndVersionOfEverySubcommand) {
  TempDir dir;
  for (const char* sub : {"", "render", "gallery", "topng", "frompng", "slides"}) {
    std::vector<std::string> args;
    if (*sub) args.push_back(sub);
    args.push_back("--help");
    Outcome o = Quarvel(dir, args);
    EXPECT_EQ(o.code, 0) << sub;
    EXPECT_NE(o.out.find(std::string("Usage: quarvel") + (*sub ? " " : "") + sub), std::string::npos) << o.out;
    args.back() = "--version";
    o = Quarvel(dir, args);
    EXPECT_EQ(o.code, 0) << sub;
    EXPECT_EQ(o.out, "quarvel " QUARVEL_VERSION "\n") << sub;
  }
  EXPECT_TRUE(Listing(dir).empty());
}

// quarvel --settings is the settings' one page: every setting the stand-in
// PC reads (the README's table) with its values, and the settings file.
TEST(Quarvel, SettingsPageNamesEverySetting) {
  TempDir dir;
  const Outcome o = Quarvel(dir, {"--settings"});
  EXPECT_EQ(o.code, 0) << o.err;
  EXPECT_EQ(o.out.rfind("quarvel-settings - ", 0), 0u) << o.out;
  for (const char* name : {"PC_DISPLAY", "PC_KEYS", "PC_KEYS_FILE", "PC_KEYS_OUT", "PC_SHOTS", "PC_WAV",
                           "PC_TRACE", "PC_DRIVE_C", "PC_GRAPHICS", "PC_FPU", "PC_SPEED", "PC_UPLOAD_MS",
                           "PC_SCALE", "PC_VOLUME", "PC_FULLSCREEN", "PC_CAPTURE_DIR", "PC_CAPTURE_ASPECT",
                           "PC_VIDEO"})
    EXPECT_NE(o.out.find(std::string("\n  ") + name + " "), std::string::npos) << name;
  for (const char* text : {"pc.conf", "exit status 4", "640x350", "pentium", "crt"})
    EXPECT_NE(o.out.find(text), std::string::npos) << text;
  EXPECT_TRUE(Listing(dir).empty());
}

}  // namespace

namespace {

TEST(Programs, HelpAndVersionAnswerBeforeThePcStarts) {
  for (const char* name : {QUARVEL_PROGRAMS}) {
    TempDir dir;
    Outcome o = Program(dir, name, "", {"--help"});
    EXPECT_EQ(o.code, 0) << name;
    EXPECT_EQ(o.out.rfind(std::string(name) + " - ", 0), 0u) << o.out;
    for (const char* text : {"\nKeys:\n", "\nWindow keys:\n", "  Ctrl+F5 ", "  Ctrl+F8 ", "  Pause ",
                             "\nSettings:\n", "quarvel --settings", "man quarvel-settings"})
      EXPECT_NE(o.out.find(text), std::string::npos) << name << ": " << text;
    // The settings' table is on its page, not repeated in every program's help.
    EXPECT_EQ(o.out.find("  PC_UPLOAD_MS "), std::string::npos) << name;
    EXPECT_EQ(o.err, "") << name;
    o = Program(dir, name, "", {"--version"});
    EXPECT_EQ(o.code, 0) << name;
    EXPECT_EQ(o.out, std::string(name) + " (Quarvel '94 tool set) " QUARVEL_VERSION "\n");
    EXPECT_TRUE(Listing(dir).empty()) << name << ": the stand-in PC did not start";
  }
  // Any other word starting with --, and -h, is a usage error before the
  // stand-in PC starts; other command lines reach the program as before.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* keys;
    bool runs;
  };
  const Case others[] = {{"fraktal", {"--help", "x"}, "x", false},
                         {"palshow", {"--version", "X"}, "x<esc>", false},
                         {"diashow", {"-h"}, "<esc>", false},
                         {"unkraut", {"--HELP"}, "<esc>", false},
                         {"ringe", {"--help="}, "x", false},
                         {"palshow", {"-help"}, "x<esc>", true},
                         {"fraktal", {"help"}, "x", true}};
  for (const Case& c : others) {
    TempDir dir;
    const Outcome o = Program(dir, c.name, c.keys, c.args);
    EXPECT_EQ(o.code, c.runs ? 0 : 2) << c.name << ": " << o.err;
    EXPECT_EQ(o.out, "") << c.name;
    EXPECT_EQ(fs::exists(dir / "shots/end.png"), c.runs) << c.name;
    if (!c.runs) {
      EXPECT_TRUE(Listing(dir).empty()) << c.name << ": the stand-in PC did not start";
    }
  }
}

}  // namespace
