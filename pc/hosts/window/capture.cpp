#include "pc/window/capture.h"

#include <cctype>
#include <filesystem>

#include "pc/monitor.h"
#include "pc/render.h"

namespace pc {

std::string CaptureName(const std::string& dir, const std::string& program, const std::string& ext) {
  std::string name;
  for (char c : program)
    name += (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_') ? c : '_';
  std::error_code made;
  if (!dir.empty()) std::filesystem::create_directories(dir, made);  // made when missing
  const std::string prefix = dir.empty() ? std::string() : dir + (dir.back() == '/' ? "" : "/");
  for (int n = 1;; ++n) {
    std::string file = prefix + "quarvel-" + name + "-" + std::to_string(n) + "." + ext;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec) && !ec) return file;
    if (n > 100000) return file;
  }
}

bool SaveScreenshot(const Screen& shown, bool fourByThree, const std::string& file) {
  const std::string part = file + ".part";
  const Image raw = RenderScreen(shown);
  bool ok = SavePng(fourByThree ? Stretch4By3(raw) : raw, part);
  std::error_code ec;
  if (ok) std::filesystem::rename(part, file, ec);
  if (!ok || ec) {
    std::filesystem::remove(part, ec);
    ok = false;
  }
  return ok;
}

}  // namespace pc
