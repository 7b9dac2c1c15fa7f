// What the processor has, read by the tests themselves from /proc/cpuinfo
// (not from the kernels' own tests of it).
#pragma once
#include <fstream>
#include <sstream>
#include <string>

// Whether the processor reports this feature flag, as the system lists it
// (none off x86).
inline bool CpuReports(const std::string& flag) {
#if (defined(__x86_64__) || defined(__i386__)) && !defined(__EMSCRIPTEN__)
  std::ifstream in("/proc/cpuinfo");
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("flags", 0) != 0) continue;
    std::istringstream words(line.substr(line.find(':') + 1));
    for (std::string word; words >> word;)
      if (word == flag) return true;
    return false;
  }
#endif
  (void)flag;
  return false;
}

// What this build and processor lack of a kernel's needs (its row in
// fraktal/kernels/table.h), space-separated, empty if nothing: the processor
// family it was built for, and each feature flag in /proc/cpuinfo.
inline std::string Lacks(const std::string& needs) {
#if (defined(__x86_64__) || defined(__i386__)) && !defined(__EMSCRIPTEN__)
  const bool x86 = true;
#else
  const bool x86 = false;
#endif
#if defined(__x86_64__) && !defined(__EMSCRIPTEN__)
  const bool x86_64 = true;
#else
  const bool x86_64 = false;
#endif
  std::istringstream words(needs);
  std::string lacks;
  for (std::string word; words >> word;)
    if (!(word == "x86" ? x86 : word == "x86-64" ? x86_64 : CpuReports(word))) lacks += (lacks.empty() ? "" : " ") + word;
  return lacks;
}
