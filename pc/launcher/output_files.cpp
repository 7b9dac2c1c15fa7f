#include "pc/output_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "pc/io.h"
#include "pc/keys_out.h"
#include "pc/outputs.h"
#include "pc/trace.h"

namespace pc {

namespace {

// Opens an output file: an existing pipe or device as it is (never waiting
// for a reader), anything else made anew. -1 and errno on failure.
int OpenOutputFile(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    int fd = io::Open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
  }
  return io::Open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

bool IsRegularOrMissing(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode);
}

// Makes a folder and the folders above it that are missing, one by one;
// made gets those it made.
bool MakeFolders(const std::string& path, std::vector<std::string>& made) {
  for (size_t at = 1;; ++at) {
    at = path.find('/', at);
    const std::string part = path.substr(0, at);
    if (!part.empty()) {
      if (::mkdir(part.c_str(), 0777) == 0) made.push_back(part);
      else if (errno != EEXIST) return false;
    }
    if (at == std::string::npos) break;
  }
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

OutputFiles::OutputFiles(const Config& config, std::string who) : config_(config), who_(std::move(who)) { Open(); }

OutputFiles::~OutputFiles() {
  keysOut_.reset();
  if (wavFd_ >= 0) io::Close(wavFd_);
}

const char* OutputFiles::OutputOn(const struct stat& st) const {
  for (const Pending& o : pending_) {
    struct stat own;
    if (o.fd >= 0 && ::fstat(o.fd, &own) == 0 && SameFile(own, st) && !S_ISCHR(own.st_mode) &&
        !S_ISBLK(own.st_mode))  // a device (/dev/null) may serve several
      return o.setting;
  }
  return nullptr;
}

void OutputFiles::Open() {
  // The video's encoder is made by the launcher (TakeVideo), and only then
  // are the files that were there emptied (Commit).
  const std::pair<const char*, const std::string*> named[] = {{"PC_TRACE", &config_.tracePath},
                                                              {"PC_WAV", &config_.wavPath},
                                                              {"PC_KEYS_OUT", &config_.keysOutPath},
                                                              {"PC_VIDEO", &config_.videoPath}};
  for (size_t i = 0; i < kOutputs; ++i) {
    pending_[i].setting = named[i].first;
    pending_[i].path = *named[i].second;
  }
  const auto reason = [](const Pending& o, int err) {
    return std::string(o.setting) + ": cannot write \"" + o.path + "\" (" + std::strerror(err) + ")";
  };
  for (bool regular : {false, true}) {
    for (auto& o : pending_) {
      if (o.path.empty() || IsRegularOrMissing(o.path) != regular) continue;
      if (!regular) {
        o.fd = OpenOutputFile(o.path);
      } else {
        // Where the file is, or is to be made (a link to nothing is followed).
        const std::string target = FollowLinks(o.path);
        o.fd = io::Open(target, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (o.fd < 0 && errno == ENOENT) {
          o.fd = io::Open(target, O_WRONLY | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC, 0666);
          if (o.fd >= 0) o.made = target;
        }
        struct stat st;
        if (o.fd >= 0 && (::fstat(o.fd, &st) != 0 || !S_ISREG(st.st_mode))) {
          RefuseStart(std::string(o.setting) + ": cannot write \"" + o.path + "\" (not a regular file)");
          return;
        }
        if (o.fd >= 0) {
          o.existed = o.made.empty();
          outputFiles_.emplace_back(st.st_dev, st.st_ino);
          ::fcntl(o.fd, F_SETFL, ::fcntl(o.fd, F_GETFL) & ~O_NONBLOCK);
        }
      }
      if (o.fd < 0) {
        RefuseStart(reason(o, errno));
        return;
      }
    }
  }
  // Two names for one file that the names did not show (a bind mount, a
  // case-insensitive disk): by device and inode, no output is another one,
  // nor a file the run read at its start, nor a shot of the shot folder.
  const std::pair<const char*, const std::string*> inputs[] = {{"PC_KEYS_FILE", &config_.keysFile},
                                                               {"the settings file", &config_.settingsFile}};
  for (size_t i = 0; i < kOutputs; ++i) {
    const Pending& o = pending_[i];
    struct stat st, other;
    if (o.fd < 0 || ::fstat(o.fd, &st) != 0 || S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) continue;
    std::string clash;
    for (size_t j = 0; j < i && clash.empty(); ++j)
      if (pending_[j].fd >= 0 && ::fstat(pending_[j].fd, &other) == 0 && SameFile(st, other)) clash = pending_[j].setting;
    for (const auto& [what, path] : inputs)
      if (clash.empty() && !path->empty() && ::stat(path->c_str(), &other) == 0 && SameFile(st, other)) clash = what;
    if (clash.empty()) continue;
    RefuseStart(clash + " and " + o.setting + ": both name the file \"" + o.path + "\"");
    return;
  }
  if (!config_.shotsDir.empty() && !MakeFolders(config_.shotsDir, madeFolders_)) {
    RefuseStart("PC_SHOTS: cannot make the folder \"" + config_.shotsDir + "\" (" + std::strerror(errno) + ")");
    return;
  }
  struct stat shots, folder;
  if (!config_.shotsDir.empty() && ::stat(config_.shotsDir.c_str(), &shots) == 0) {
    for (const Pending& o : pending_) {
      if (o.fd < 0) continue;
      const std::filesystem::path target = FollowLinks(o.path);
      if (IsShotName(target.filename().string()) && ::stat(target.parent_path().c_str(), &folder) == 0 &&
          SameFile(folder, shots)) {
        RefuseStart(std::string(o.setting) + " and PC_SHOTS: both name the file \"" + o.path + "\"");
        return;
      }
    }
  }
  shotsOn_ = !config_.shotsDir.empty();
  wavFd_ = pending_[1].fd;
  if (pending_[0].fd >= 0) trace_ = std::make_unique<Trace>(pending_[0].fd, config_.tracePath, who_);
  keysOut_ = std::make_unique<KeysOut>(pending_[2].fd, config_.keysOutPath, who_);
}

void OutputFiles::RefuseStart(const std::string& line) {
  startError_ = line;
  if (trace_) trace_->Abandon();  // nothing written; its descriptor is closed below
  trace_.reset();
  if (keysOut_) pending_[2].fd = -1;  // closed by the record, which holds no keys yet
  keysOut_.reset();
  for (size_t i = 0; i < kOutputs; ++i) {
    Pending& o = pending_[i];
    if (o.fd >= 0 && !(i == kVideo && videoTaken_)) io::Close(o.fd);
    if (!o.made.empty()) ::unlink(o.made.c_str());
    o = Pending{};
  }
  wavFd_ = -1;
  shotsOn_ = false;
  for (auto f = madeFolders_.rbegin(); f != madeFolders_.rend(); ++f) ::rmdir(f->c_str());
  madeFolders_.clear();
}

int OutputFiles::TakeVideo() {
  videoTaken_ = true;
  return pending_[kVideo].fd;
}

void OutputFiles::Commit() {
  for (auto& o : pending_)
    if (o.existed && o.fd >= 0) (void)::ftruncate(o.fd, 0);  // the video's too: its recorder has written nothing yet
  for (auto& o : pending_) o = Pending{};
  madeFolders_.clear();
}

RunSinks OutputFiles::Sinks() {
  RunSinks s;
  s.trace = trace_.get();
  s.keys = keysOut_.get();
  s.keysPath = keysOut_ ? config_.keysOutPath : std::string();
  s.wavFd = std::exchange(wavFd_, -1);  // the speaker's from now on: it writes and closes it
  s.wavPath = config_.wavPath;
  if (shotsOn_) s.shotsDir = config_.shotsDir;
  s.files = outputFiles_;
  return s;
}

}  // namespace pc
