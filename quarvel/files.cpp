// Reading files whole, writing them without leaving half-written ones, the
// picture file layouts, and the progress bar.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "quarvel/quarvel.h"

namespace quarvel {

namespace {

std::string Reason() { return std::strerror(errno); }

// Writes bytes to a new temporary file beside path; returns its name.
std::string WriteTemporary(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::string tmp = path + ".tmp-XXXXXX";
  const int fd = mkstemp(tmp.data());
  if (fd < 0) throw Error("cannot write " + path + ": " + Reason());
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const std::string why = n < 0 ? Reason() : "nothing written";
      close(fd);
      unlink(tmp.c_str());
      throw Error("cannot write " + path + ": " + why);
    }
    done += static_cast<size_t>(n);
  }
  // mkstemp makes the file private; give it the usual rights under the umask.
  const mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  if (close(fd) != 0) {
    const std::string why = Reason();
    unlink(tmp.c_str());
    throw Error("cannot write " + path + ": " + why);
  }
  return tmp;
}

}  // namespace

std::vector<uint8_t> ReadWholeFile(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) throw Error("cannot read " + path + ": " + Reason());
  if (!S_ISREG(st.st_mode)) throw Error("cannot read " + path + ": not a regular file");
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error("cannot read " + path + ": " + Reason());
  std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (static_cast<size_t>(in.gcount()) != bytes.size()) throw Error("cannot read " + path + ": short read");
  return bytes;
}

void WriteFilesAtomically(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files) {
  std::vector<std::string> temps;
  try {
    for (const auto& [path, bytes] : files) temps.push_back(WriteTemporary(path, bytes));
  } catch (...) {
    for (const auto& t : temps) unlink(t.c_str());
    throw;
  }
  for (size_t i = 0; i < files.size(); ++i) {
    if (rename(temps[i].c_str(), files[i].first.c_str()) != 0) {
      const std::string why = Reason();
      for (size_t k = i; k < temps.size(); ++k) unlink(temps[k].c_str());
      throw Error("cannot write " + files[i].first + ": " + why);
    }
  }
}

void WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
  WriteFilesAtomically({{path, bytes}});
}

std::vector<uint8_t> PictureFileBytes(const Picture& picture) {
  std::vector<uint8_t> bytes(picture.palette.begin(), picture.palette.end());
  bytes.insert(bytes.end(), picture.pixels.begin(), picture.pixels.end());
  return bytes;
}

Picture ReadPictureFile(const std::string& path) {
  const std::vector<uint8_t> bytes = ReadWholeFile(path);
  if (bytes.size() != kPictureFileBytes)
    throw Error(path + ": " + std::to_string(bytes.size()) + " bytes, not a picture file (" +
                std::to_string(kPictureFileBytes) + " bytes: palette and 1024 x 768 pixels)");
  Picture p;
  std::memcpy(p.palette.data(), bytes.data(), kPaletteBytes);
  std::memcpy(p.pixels.data(), bytes.data() + kPaletteBytes, kPixelBlockBytes);
  return p;
}

Progress::Progress(std::string label) : label_(std::move(label)), shown_(isatty(STDERR_FILENO) == 1) {}

Progress::~Progress() {
  if (shown_ && last_ >= 0) std::fputs("\n", stderr);
}

void Progress::Update(double fraction) {
  if (!shown_) return;
  const int percent = static_cast<int>(fraction * 100);
  if (percent == last_) return;
  last_ = percent;
  constexpr int kWidth = 30;
  const int filled = percent * kWidth / 100;
  std::fprintf(stderr, "\r%s [%s%s] %3d%%", label_.c_str(), std::string(static_cast<size_t>(filled), '#').c_str(),
               std::string(static_cast<size_t>(kWidth - filled), '.').c_str(), percent);
  std::fflush(stderr);
}

}  // namespace quarvel
