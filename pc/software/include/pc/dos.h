// DOS file access as the run time offers it: untyped files read and written
// in records. Errors are never fatal; IOResult tells the last one.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pc/files.h"
#include "pc/memory.h"
#include "pc/pacer.h"

namespace dos {

struct File {
  std::string name;     // the DOS name given to Assign
  int handle = -1;      // open slot of the machine, -1 when closed
  uint16_t recSize = 128;
};

void Assign(File& f, std::string_view name);
void Reset(File& f, uint16_t recSize);    // opens an existing file
void Rewrite(File& f, uint16_t recSize);  // creates it, replacing one of that name
// Reads up to count records into buf; result gets the whole records delivered.
// A partial last record still lands at the start of its place in buf.
void BlockRead(File& f, void* buf, uint16_t count, uint16_t& result);
namespace detail {
// Every write but a one-byte record into a file's buffer: not open, traced,
// several bytes, the buffer full, the file failed, its first write.
void WriteRecords(File& f, const void* buf, uint16_t count);
}
// Inline for the common record of one byte going into the file's buffer.
// At the pace max the call costs nothing and its sum is not worked out.
inline void BlockWrite(File& f, const void* buf, uint16_t count) {
  pc::Pacer& cpu = pc::ThePacer();
  if (cpu.speed() != pc::Speed::Max) cpu.Busy(cpu.costs().dosCall + cpu.costs().dosByte * count * f.recSize);
  if (size_t{count} * f.recSize == 1 && pc::TheFiles().AppendByte(f.handle, *static_cast<const uint8_t*>(buf))) {
    pc::Mem().dosError = 0;
    return;
  }
  detail::WriteRecords(f, buf, count);
}
void Close(File& f);
int IOResult();  // 0: the last operation went well; reading it resets it

// The host path that a DOS name stands for on this machine, or nothing when its
// drive is not there. An existing file is matched case-insensitively.
std::optional<std::string> HostPath(std::string_view dosName);
// The same on the drive C: that is the host folder driveC, before a machine runs.
std::optional<std::string> HostPathOnDrive(const std::string& driveC, std::string_view dosName);

}  // namespace dos
