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

// Whether this build and processor have all of a kernel's needs (its row in
// fraktal/kernels/table.h): the processor family it was built for, and
// each feature flag in /proc/cpuinfo.
inline bool ProcessorHas(const std::string& needs) {
  std::istringstream words(needs);
  for (std::string word; words >> word;) {
    if (word == "x86") {
#if !(defined(__x86_64__) || defined(__i386__)) || defined(__EMSCRIPTEN__)
      return false;
#endif
    } else if (word == "x86-64") {
#if !defined(__x86_64__) || defined(__EMSCRIPTEN__)
      return false;
#endif
    } else if (!CpuReports(word)) {
      return false;
    }
  }
  return true;
}
