// What the rows of the kernel table need, tested on this processor. This
// file is compiled for the baseline instruction set, so the test itself runs
// anywhere.
#include "fraktal/kernels/table.h"

#include <cstring>
#include <string>

namespace {

// One word of a row's needs. A word not known here is never had, so a row
// that names it never runs (and the sameness tests, which read the
// processor's flags themselves, say so).
bool Has(const std::string& word) {
#if (defined(__x86_64__) || defined(__i386__)) && !defined(__EMSCRIPTEN__)
  if (word == "x86") return true;
#if defined(__x86_64__)
  if (word == "x86-64") return true;
#endif
  if (word == "avx2") return __builtin_cpu_supports("avx2");
  if (word == "fma") return __builtin_cpu_supports("fma");
  if (word == "avx512f") return __builtin_cpu_supports("avx512f");
#endif
  (void)word;
  return false;
}

}  // namespace

bool CpuHas(const char* needs) {
  for (const char* p = needs; *p != '\0';) {
    const size_t n = std::strcspn(p, " ");
    if (n > 0 && !Has(std::string(p, n))) return false;
    p += n;
    if (*p == ' ') ++p;
  }
  return true;
}
