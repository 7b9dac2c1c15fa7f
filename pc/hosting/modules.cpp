#include "pc/modules.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <vector>

namespace pc {
namespace {

std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return {};
  std::string p(path, static_cast<size_t>(n));
  const size_t slash = p.rfind('/');
  return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

}  // namespace

void* LoadModule(const std::string& fileName, std::string& error) {
  // Next to the program (the build), in ../lib/quarvel beside its folder (an
  // installed tree, wherever it was moved), or where it was installed to.
  // Where the program's own folder cannot be known (no /proc), only the
  // installed path: a relative one would be looked up from the current
  // folder, and a bare name along the library path.
  const std::string folder = ProgramFolder();
  std::vector<std::string> paths;
  if (!folder.empty()) paths = {folder + fileName, folder + "../lib/quarvel/" + fileName};
  const std::string installed = QUARVEL_MODULES_INSTALLED;
  if (!installed.empty() && installed[0] == '/') paths.push_back(installed + "/" + fileName);
  bool there = false;
  for (const std::string& path : paths) {
    if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
    // Where the module is there but does not load, that reason tells most.
    const char* why = dlerror();
    if (access(path.c_str(), F_OK) == 0) {
      if (!there) error = why ? why : path;
      there = true;
    }
  }
  if (!there) error = fileName + " is not installed";
  return nullptr;
}

}  // namespace pc
