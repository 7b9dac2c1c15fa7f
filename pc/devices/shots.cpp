#include "pc/shots.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>

#include "pc/files.h"
#include "pc/io.h"
#include "pc/render.h"
#include "pc/screen.h"
#include "pc/tracer.h"

namespace pc {

Shots::Shots(const OpenFiles& files, Tracer& tracer, std::string who)
    : files_(files), tracer_(tracer), who_(std::move(who)) {}

void Shots::Attach(std::string folder) {
  folder_ = std::move(folder);
  on_ = !folder_.empty();
}

void Shots::AtWait(const Screen& screen) {
  char name[16];
  std::snprintf(name, sizeof name, "%04d", ++count_);
  Take(name, screen);
}

void Shots::Take(const std::string& name, const Screen& screen) {
  if (!on_) return;
  tracer_.Event("shot ", name);
  std::string base = folder_ + "/" + name;
  // A shot replaces a regular file of its name, never a pipe or device
  // (opening one could wait), and never writes through a link out of the
  // folder or onto a file's other names: the drive's rules.
  const auto open = [&](const char* ext) {
    const std::string root = RealPath(folder_);
    const auto target = root.empty() ? std::nullopt : FollowInside(root, root + "/" + name + ext);
    return target ? CreateFile(*target, O_NOFOLLOW | O_CLOEXEC,
                               {.refused = [this](const struct stat& st) { return files_.IsOutput(st); }, .ours = {}})
                  : -1;
  };
  int txt = -1;
  bool ok = !screen.IsText() || (txt = open(".txt")) >= 0;
  const int png = ok ? open(".png") : -1;
  ok = png >= 0 && SavePng(RenderScreen(screen), png);
  if (txt >= 0) {
    int err = 0;
    if (ok) {
      const std::string dump = TextDump(screen);
      io::WriteAll(txt, dump.data(), dump.size(), err);
    }
    if (io::Close(txt) != 0 && err == 0) err = errno;
    ok = ok && err == 0;
  }
  if (!ok) {
    std::cerr << who_ << ": PC_SHOTS: cannot write the shot \"" << base << "\"; no more shots are taken\n";
    on_ = false;
  }
}

}  // namespace pc
