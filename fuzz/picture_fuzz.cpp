// palshow's picture reader: any file as "c:\X" is shown as its bytes say
// (palette first, then columns), and the run reaches the command loop.
#include <algorithm>

#include "fuzz/readers.h"
#include "palshow/palshow.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file(reinterpret_cast<const char*>(data), size);
  pc::testing::TempDir drive;
  pc::testing::WriteFile(drive / "X", file);
  const pc::testing::RunResult r = pc::testing::RunOnPc(ProgramMain, {.keys = "x", .driveC = drive.path()});
  FUZZ_CHECK(r.code == 3, "exit code %d", r.code);  // the script is used up at the command loop
  uint8_t palette[768] = {};
  std::copy_n(file.begin(), std::min<size_t>(768, file.size()), palette);
  fuzz::CheckDac(r.screen, palette);
  fuzz::CheckColumns(r.screen, file, 768);
  return 0;
}
