#include <cstdlib>
#include <iostream>
#include <string>

#include "fraktal/fraktal.h"
#include "fraktal/test_hook.h"
#include "pc/launch.h"
#include "program_help.h"  // generated from help.txt
#include "shared/picture_files.h"
#include "shared/program_info.h"

int main(int argc, char** argv) {
  if (const int code = AnswerInfoRequest(argc, argv, "fraktal", kProgramHelp); code >= 0) return code;
  // A test hook: which kernel computes the counts (docs/kernels.md).
  if (const char* kernel = std::getenv("FRAKTAL_KERNEL")) {
    std::string error;
    if (!SelectKernel(kernel, error)) {
      std::cerr << "fraktal: " << error << "\n";
      return pc::kExitBadSetting;
    }
  }
  return rt::Run({"fraktal", true, &ProgramMain, {kPictureFileName}, {}, kProgramHelp}, argc, argv);
}
