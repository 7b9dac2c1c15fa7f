// diashow's slide reader: any file as the slide picture is drawn column by
// column as its records say; without a palette file the show then ends at
// the first key.
#include "diashow/diashow.h"
#include "fuzz/readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file(reinterpret_cast<const char*>(data), size);
  pc::testing::TempDir drive;
  pc::testing::WriteFile(drive / "mandl00v.SCR", file);
  const pc::testing::RunResult r = pc::testing::RunOnPc(DiashowMain, {.keys = "x", .driveC = drive.path()});
  FUZZ_CHECK(r.code == 3, "exit code %d", r.code);
  fuzz::CheckColumns(r.screen, file, 0);
  return 0;
}
