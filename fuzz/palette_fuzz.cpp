// diashow's palette reader: any file as the slide palette file gives one
// palette per whole record, each key the next; a partial record ends the show.
#include "diashow/diashow.h"
#include "fuzz/readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string file(reinterpret_cast<const char*>(data), std::min<size_t>(size, 768 * 40));
  const size_t records = file.size() / 768;
  pc::testing::TempDir drive;
  pc::testing::WriteFile(drive / "mandl00v.PAL", file);
  // The intro key and one key per palette: the run waits after the last one.
  pc::testing::RunResult r =
      pc::testing::RunOnPc(DiashowMain, {.keys = std::string(records + 1, 'x'), .driveC = drive.path()});
  FUZZ_CHECK(r.code == 3, "exit code %d", r.code);
  if (records > 0)
    fuzz::CheckDac(r.screen, reinterpret_cast<const uint8_t*>(file.data()) + 768 * (records - 1));
  FUZZ_CHECK(r.trace.Count("upload 0 256") == static_cast<int>(records), "%d palettes for %zu records",
             r.trace.Count("upload 0 256"), records);
  // One key more: no palette is left, the show ends in text mode.
  r = pc::testing::RunOnPc(DiashowMain, {.keys = std::string(records + 2, 'x'), .driveC = drive.path()});
  FUZZ_CHECK(r.code == 0 && r.screen.mode == pc::kModeText, "exit code %d, mode %02X", r.code, r.screen.mode);
  return 0;
}
