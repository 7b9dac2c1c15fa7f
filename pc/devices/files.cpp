#include "pc/files.h"

#include <cstring>
#include <iostream>

#include "pc/io.h"

namespace pc {

int OpenFiles::Add(int fd, std::string dosName, bool writing) {
  auto f = std::make_unique<OpenFile>();
  f->fd = fd;
  f->dosName = std::move(dosName);
  f->writing = writing;
  if (writing) f->buffer.resize(kBufferSize);
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (!slots_[i]) {
      slots_[i] = std::move(f);
      return static_cast<int>(i);
    }
  }
  slots_.push_back(std::move(f));
  return static_cast<int>(slots_.size() - 1);
}

void OpenFiles::TellMissing(const std::string& key, const std::string& dosName, const std::string& driveFolder) {
  if (!toldMissing_.insert(key).second) return;
  std::string line = dosName + ": no such file";
  if (!driveFolder.empty()) line += " on drive C: (the folder " + driveFolder + ")";
  std::cerr << who_ << ": " << line << "\n";
  if (tellAlso_) tellAlso_(line);
}

void OpenFiles::AllowFast(int handle) {
  OpenFile* f = Get(handle);
  if (!f || !f->writing || f->failed || f == fast_) return;
  EndFast();
  fastHandle_ = handle;
  fast_ = f;
  fastNext_ = f->buffer.data() + f->pending;
  fastLast_ = f->buffer.data() + kBufferSize - 1;
}

void OpenFiles::EndFast() {
  if (!fast_) return;
  fast_->pending = static_cast<size_t>(fastNext_ - fast_->buffer.data());
  fastHandle_ = -1;
  fast_ = nullptr;
  fastNext_ = fastLast_ = nullptr;
}

bool OpenFiles::Write(OpenFile& f, const uint8_t* data, size_t n) {
  if (&f == fast_) EndFast();
  if (f.failed) return false;
  // The buffer grows for a write that does not fit, so that it reaches the
  // disk whole, with what came before it.
  if (f.pending + n > f.buffer.size()) f.buffer.resize(f.pending + n);
  if (n) std::memcpy(f.buffer.data() + f.pending, data, n);
  f.pending += n;
  return f.pending < kBufferSize || Flush(f);
}

bool OpenFiles::Flush(OpenFile& f) {
  if (&f == fast_) EndFast();
  if (!f.failed && f.pending) {
    int err = 0;
    io::WriteAll(f.fd, f.buffer.data(), f.pending, err);
    if (err) {
      f.failed = true;
      std::cerr << who_ << ": " << f.dosName << ": cannot write (" << std::strerror(err)
                << "); the file keeps what was written before\n";
    }
  }
  f.pending = 0;
  return !f.failed;
}

bool OpenFiles::Close(int handle) {
  OpenFile* f = Get(handle);
  if (!f) return false;
  if (f == fast_) EndFast();
  bool ok = !f->writing || Flush(*f);
  if (io::Close(f->fd) != 0) ok = false;
  slots_[handle].reset();
  return ok;
}

void OpenFiles::FlushAll() {
  for (auto& slot : slots_)
    if (slot && slot->writing) Flush(*slot);
}

void OpenFiles::CloseAll() {
  for (size_t i = 0; i < slots_.size(); ++i)
    if (slots_[i]) Close(static_cast<int>(i));
}

}  // namespace pc
