#include "palshow/palshow.h"
#include "pc/launch.h"
#include "program_help.h"  // generated from help.txt
#include "shared/program_info.h"

int main(int argc, char** argv) {
  if (const int code = AnswerInfoRequest(argc, argv, "palshow", kProgramHelp); code >= 0) return code;
  return rt::Run({"palshow", false, &ProgramMain, {}, kProgramHelp}, argc, argv);
}
