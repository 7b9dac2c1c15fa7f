// DOS file access as the run time offers it: untyped files read and written
// in records. Errors are never fatal; IOResult tells the last one.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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
void BlockWrite(File& f, const void* buf, uint16_t count);
void Close(File& f);
int IOResult();  // 0: the last operation went well; reading it resets it

// The host path that a DOS name stands for on this machine, or nothing when its
// drive is not there. An existing file is matched case-insensitively.
std::optional<std::string> HostPath(std::string_view dosName);

}  // namespace dos
