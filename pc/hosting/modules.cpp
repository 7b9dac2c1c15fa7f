#include "pc/modules.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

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
  const std::string folder = ProgramFolder();
  for (const std::string& path : {folder + fileName, folder + "../lib/quarvel/" + fileName,
                                  std::string(QUARVEL_MODULES_INSTALLED "/") + fileName}) {
    if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
    // Where the module is there but does not load, that reason tells most.
    const char* why = dlerror();
    if (error.empty() || access(path.c_str(), F_OK) == 0) error = why ? why : path;
  }
  return nullptr;
}

}  // namespace pc
