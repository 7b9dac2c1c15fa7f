#include "diashow/diashow.h"
#include "pc/launch.h"
#include "program_help.h"  // generated from help.txt
#include "shared/program_info.h"

int main(int argc, char** argv) {
  if (const int code = AnswerInfoRequest(argc, argv, "diashow", kProgramHelp); code >= 0) return code;
  return rt::Run({"diashow", false, &DiashowMain, {}, kProgramHelp}, argc, argv);
}
