#include "pc/launch.h"
#include "program_help.h"  // generated from help.txt
#include "shared/program_info.h"
#include "ringe/ringe.h"

int main(int argc, char** argv) {
  if (const int code = AnswerInfoRequest(argc, argv, "ringe", kProgramHelp); code >= 0) return code;
  return rt::Run({"ringe", true, &RingeMain, {}, {}, kProgramHelp}, argc, argv);
}
