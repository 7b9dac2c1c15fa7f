#include "shared/program_info.h"

#include <cstdio>
#include <cstring>

int AnswerInfoRequest(int argc, char** argv, const char* name, const char* help) {
  if (argc != 2) return -1;
  if (std::strcmp(argv[1], "--help") == 0)
    std::fputs(help, stdout);
  else if (std::strcmp(argv[1], "--version") == 0)
    std::printf("%s (Quarvel '94 tool set) %s\n", name, QUARVEL_VERSION);
  else
    return -1;
  return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
}
