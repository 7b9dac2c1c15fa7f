#include "pc/keys_out.h"

#include <cstring>
#include <iostream>

#include "pc/io.h"
#include "pc/keyscript.h"

namespace pc {

namespace {

// A line ends after a line of typing (Return, Esc, Ctrl-Break, the end) and
// around every [poll N] item, so that a record reads as the session went.
bool EndsLine(const Key& k) {
  return k.kind == Key::Break || k.kind == Key::Close || (k.kind == Key::Char && (k.code == 13 || k.code == 27));
}

// How much of the text so far is kept for the form of the keys after it
// (a typed "[poll" before a blank, line ends between).
constexpr size_t kTail = 32;

}  // namespace

KeysOut::KeysOut(int fd, std::string path, std::string who)
    : fd_(fd), path_(std::move(path)), who_(std::move(who)) {}

KeysOut::~KeysOut() {
  // The file ends with a whole line, unless its line end alone would make
  // it longer than a key script may be (line ends are not keys).
  if (lineOpen_ && size_ < kMaxKeyScriptBytes) Write("\n");
  if (fd_ >= 0) io::Close(fd_);
  if (!path_.empty() && size_ > kMaxKeyScriptBytes)
    std::cerr << who_ << ": PC_KEYS_OUT: the record of keys is " << size_
              << " bytes, more than a key script may hold (16 MiB = " << kMaxKeyScriptBytes
              << " bytes); as it stands it does not replay\n";
}

std::string KeysOut::Add(uint64_t poll, const std::vector<Key>& keys) {
  if (keys.empty()) return {};
  std::string text;
  if (poll && lineOpen_) text += '\n';
  text += FormatKeyScript({ScriptItem{keys, poll}}, tail_);
  lineOpen_ = !(poll || EndsLine(keys.back()));
  if (!lineOpen_) text += '\n';
  Write(text);
  return text;
}

void KeysOut::Write(const std::string& text) {
  size_ += text.size();
  tail_ += text;
  if (tail_.size() > 2 * kTail) tail_.erase(0, tail_.size() - kTail);
  if (fd_ < 0) return;
  int err = 0;
  io::WriteAll(fd_, text.data(), text.size(), err);
  if (err == 0) return;
  std::cerr << who_ << ": PC_KEYS_OUT: cannot write \"" << path_ << "\" (" << std::strerror(err)
            << "); the record of keys ends here\n";
  io::Close(fd_);
  fd_ = -1;
}

}  // namespace pc
