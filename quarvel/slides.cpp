// Palette sequences for diashow, made by palshow's own palette operations.
#include <cstring>
#include <optional>

#include "palshow/palshow.h"
#include "quarvel/quarvel.h"

namespace quarvel {

namespace {

// A key of the list: the single step it runs and how often per use (the
// repeating forms run a full cycle of their step, as palshow's keys do).
struct OpKey {
  char key;
  char step;  // the single-step key; '@' restores, 'p' repeats the palette as it is
  int cycle;
};

// palshow's palette commands that run without keys (PaletteCommand: once or
// the whole count), and '@' and 'p'.
std::optional<OpKey> FindKey(char key) {
  if (key == '@' || key == 'p') return OpKey{key, key, 1};
  const PaletteCommand* c = FindPaletteCommand(static_cast<uint8_t>(key));
  if (!c || c->form == CommandForm::kStepByStep) return std::nullopt;
  return OpKey{key, static_cast<char>(c->step), c->count};
}

constexpr size_t kMaxRecords = 100000;  // 76.8 MB of palettes

void RunStep(char step, const Palette& start) {
  if (step == '@')
    std::memcpy(MyPal.data(), start.data(), start.size());
  else
    steps::Run(static_cast<uint8_t>(step));  // 'p': as it is
}

}  // namespace

std::vector<PaletteStep> ParseOps(const std::string& list) {
  std::vector<PaletteStep> out;
  size_t pos = 0;
  while (pos <= list.size()) {
    size_t end = list.find(',', pos);
    if (end == std::string::npos) end = list.size();
    std::string item = list.substr(pos, end - pos);
    const size_t blank = item.find_first_not_of(' ');
    item = blank == std::string::npos ? "" : item.substr(blank, item.find_last_not_of(' ') - blank + 1);
    const std::string bad = "--ops: bad item \"" + item + "\" (a palette key such as n, N, C or I, optionally *COUNT)";
    if (item.empty() || !FindKey(item[0])) throw UsageError(bad);
    int times = 1;
    if (item.size() > 1) {
      if (item[1] != '*' || item.size() < 3 || item.size() > 8) throw UsageError(bad);
      times = 0;
      for (size_t i = 2; i < item.size(); ++i) {
        if (item[i] < '0' || item[i] > '9') throw UsageError(bad);
        times = times * 10 + (item[i] - '0');
      }
      if (times < 1) throw UsageError(bad);
    }
    out.push_back({item[0], times});
    pos = end + 1;
  }
  if (SlideRecords(out) > kMaxRecords)
    throw UsageError("--ops: " + std::to_string(SlideRecords(out)) + " palettes, more than " + std::to_string(kMaxRecords));
  return out;
}

size_t SlideRecords(const std::vector<PaletteStep>& steps) {
  size_t n = 1;
  for (const PaletteStep& s : steps) n += static_cast<size_t>(s.times) * static_cast<size_t>(FindKey(s.key)->cycle);
  return n;
}

std::vector<uint8_t> SlidePalettes(const Palette& start, const std::vector<PaletteStep>& steps) {
  MyPal.fill(0);
  std::memcpy(MyPal.data(), start.data(), start.size());
  std::vector<uint8_t> out(start.begin(), start.end());
  out.reserve(SlideRecords(steps) * kPaletteBytes);
  for (const PaletteStep& s : steps) {
    const OpKey k = *FindKey(s.key);
    for (long n = 0; n < static_cast<long>(s.times) * k.cycle; ++n) {
      RunStep(k.step, start);
      out.insert(out.end(), MyPal.begin(), MyPal.begin() + kPaletteBytes);
    }
  }
  return out;
}

}  // namespace quarvel
