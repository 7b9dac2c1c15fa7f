// The record of a run's keys: every key the program could see, written as a
// key script as it is pressed, so that the script replays the run exactly.
// Each moment keys enter the machine is one item: at a wait as the keys
// themselves, at a poll with the [poll N] the program found them at; several
// keys of one moment stand together as a {...} group.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "pc/key.h"

namespace pc {

class KeysOut {
 public:
  // Writes to fd when it is not -1 (it closes it); failures are reported on
  // standard error as "who: PC_KEYS_OUT: ...", once, and end the file. A
  // record that grew past what a key script may hold says so at its end.
  KeysOut(int fd, std::string path, std::string who);
  ~KeysOut();
  KeysOut(const KeysOut&) = delete;
  KeysOut& operator=(const KeysOut&) = delete;
  // Keys that entered the machine together: at the poll numbered poll, or at a wait (0).
  // Returns the text the record grew by (the host keeps it where it shows the record).
  std::string Add(uint64_t poll, const std::vector<Key>& keys);

 private:
  void Write(const std::string& text);
  int fd_;
  std::string path_;
  std::string who_;
  bool lineOpen_ = false;  // the text so far does not end with a line end
  std::string tail_;       // the end of the text so far, which the next keys' form depends on
  uint64_t size_ = 0;      // the record's length so far
};

}  // namespace pc
