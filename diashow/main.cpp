#include "diashow/diashow.h"
#include "pc/launch.h"
#include "program_help.h"  // generated from help.txt
#include "shared/picture_files.h"
#include "shared/program_info.h"

int main(int argc, char** argv) {
  if (const int code = AnswerInfoRequest(argc, argv, "diashow", kProgramHelp); code >= 0) return code;
  const auto reads = [](const std::vector<std::string>&) {
    return std::vector<std::string>{std::string(kSlideBaseName) + ".PAL", std::string(kSlideBaseName) + ".SCR"};
  };
  return rt::Run({"diashow", false, &DiashowMain, {}, reads, kProgramHelp}, argc, argv);
}
