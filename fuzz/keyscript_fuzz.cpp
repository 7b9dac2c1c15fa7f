// Key scripts: a parse either gives keys that, written out (at once, or item
// by item as a record of keys is), parse back to the same keys, or an error
// that names a position within the script.
#include <cstdint>
#include <string>

#include "fuzz/check.h"
#include "pc/cp437.h"
#include "pc/keyscript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string script(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto items = pc::ParseKeyScript(script, error);
  if (items) {
    for (const auto& item : *items) FUZZ_CHECK(!item.keys.empty(), "an empty step");
    const std::string written = pc::FormatKeyScript(*items);
    std::string again;
    auto back = pc::ParseKeyScript(written, again);
    FUZZ_CHECK(back, "written as \"%s\", it fails: %s", written.c_str(), again.c_str());
    FUZZ_CHECK(*back == *items, "\"%s\" parses to other keys", written.c_str());
    // Written item by item, each after the text before it and a line end
    // between some (as a record of keys is), it reads back the same.
    std::string record;
    for (size_t i = 0; i < items->size(); ++i) {
      record += pc::FormatKeyScript({(*items)[i]}, record);
      if (i % 3 == 1) record += '\n';
    }
    auto fromRecord = pc::ParseKeyScript(record, again);
    FUZZ_CHECK(fromRecord, "recorded as \"%s\", it fails: %s", record.c_str(), again.c_str());
    FUZZ_CHECK(*fromRecord == *items, "recorded as \"%s\", it parses to other keys", record.c_str());
    return 0;
  }
  // "position P: expected ...", P from 1 to one past the last character.
  size_t chars = 0;
  for (size_t i = 0; i < script.size();) {
    pc::DecodeUtf8(script, i);
    ++chars;
  }
  FUZZ_CHECK(error.rfind("position ", 0) == 0, "%s", error.c_str());
  const size_t colon = error.find(": expected ");
  FUZZ_CHECK(colon != std::string::npos && colon > 9, "%s", error.c_str());
  const unsigned long long at = std::stoull(error.substr(9, colon - 9));
  FUZZ_CHECK(at >= 1 && at <= chars + 1, "%s (of %zu characters)", error.c_str(), chars);
  return 0;
}
