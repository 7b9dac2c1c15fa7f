#include "pc/launch.h"
#include "program_help.h"  // generated from help.txt
#include "shared/program_info.h"
#include "unkraut/unkraut.h"

int main(int argc, char** argv) {
  if (const int code = AnswerInfoRequest(argc, argv, "unkraut", kProgramHelp); code >= 0) return code;
  return rt::Run({"unkraut", true, &ProgramMain, {}, {}, kProgramHelp}, argc, argv);
}
