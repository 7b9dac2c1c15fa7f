#include "palshow/palshow.h"
#include "pc/launch.h"
#include "program_help.h"  // generated from help.txt
#include "shared/picture_files.h"
#include "shared/program_info.h"

int main(int argc, char** argv) {
  if (const int code = AnswerInfoRequest(argc, argv, "palshow", kProgramHelp); code >= 0) return code;
  // It reads the picture file its command line names (as ProgramMain takes
  // it), else c:\X.
  const auto reads = [](const std::vector<std::string>& args) {
    return std::vector<std::string>{args.empty() ? std::string(kPictureFileName) : args[0].substr(0, 255)};
  };
  return rt::Run({"palshow", false, &ProgramMain, {}, reads, kProgramHelp}, argc, argv);
}
