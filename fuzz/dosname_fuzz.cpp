// The DOS name resolver: whatever name a program opens or creates, nothing
// outside drive C: is reached (links that lead out are refused), only drive
// C: exists, and opening never waits (a FIFO lies on the drive).
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "fuzz/check.h"
#include "pc/dos.h"
#include "pc/host.h"
#include "pc/machine.h"
#include "pc/memory.h"

namespace fs = std::filesystem;

namespace {

struct Drive {
  std::string base, root, outside;
  std::set<std::string> entries;  // what the drive holds at the start
  std::unique_ptr<pc::Host> host;
  pc::Memory memory;  // DOS's state, beside the machine
  std::unique_ptr<pc::Machine> machine;

  Drive() {
    std::string tmpl = (fs::temp_directory_path() / "dosname-fuzz-XXXXXX").string();
    base = ::mkdtemp(tmpl.data()) ? tmpl : "/tmp/dosname-fuzz";
    base = fs::canonical(base).string();
    root = base + "/c";
    outside = base + "/outside";
    fs::create_directories(root + "/sub/deeper");
    fs::create_directories(outside);
    for (const char* f : {"/MANDL00V.SCR", "/X", "/\xC3\x84X", "/sub/inner", "/sub/deeper/F"}) Touch(root + f);
    Touch(outside + "/target");
    fs::create_symlink(outside + "/target", root + "/OUT");
    fs::create_symlink(outside, root + "/OUTDIR");
    fs::create_symlink(outside + "/missing", root + "/DANGLE");
    fs::create_symlink("sub", root + "/IN");
    fs::create_symlink("../../outside/target", root + "/sub/UP");
    fs::create_symlink("LOOP", root + "/LOOP");
    ::mkfifo((root + "/PIPE").c_str(), 0666);
    entries = Listing(root);

    pc::Config c;
    c.display = pc::Display::Headless;
    c.driveC = root;
    host = pc::MakeHeadlessHost();
    machine = std::make_unique<pc::Machine>(c, *host, "dosname", std::vector<std::string>{});
  }
  static void Touch(const std::string& path) {
    if (FILE* f = std::fopen(path.c_str(), "w")) std::fputs("data", f), std::fclose(f);
  }
  static std::set<std::string> Listing(const std::string& dir) {
    std::set<std::string> s;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator(); it.increment(ec)) {
      s.insert(it->path().string());
      if (ec) break;
    }
    return s;
  }
};

Drive& D() {
  static Drive d;
  return d;
}

bool Inside(const std::string& root, const std::string& path) {
  return path == root || path.rfind(root + "/", 0) == 0;
}

// The real place of a path: its longest existing start, resolved.
std::string RealPlace(std::string path) {
  for (;;) {
    char buf[PATH_MAX];
    if (::realpath(path.c_str(), buf)) return buf;
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return "/";
    path.resize(slash);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Drive& d = D();
  std::string name(reinterpret_cast<const char*>(data), std::min<size_t>(size, 300));
  if (name.find('\0') != std::string::npos || (!name.empty() && name[0] == '/')) return 0;  // host paths are free

  const auto path = dos::HostPath(name);
  FUZZ_CHECK(path == dos::HostPath(name), "two answers for one name");
  if (name.size() >= 2 && name[1] == ':' && name[0] != 'c' && name[0] != 'C')
    FUZZ_CHECK(!path, "drive %c: is not there", name[0]);
  if (path) FUZZ_CHECK(Inside(d.root, RealPlace(*path)), "\"%s\" leads to %s", name.c_str(), path->c_str());

  for (bool create : {false, true}) {
    dos::File f;
    dos::Assign(f, name);
    if (create) dos::Rewrite(f, 1); else dos::Reset(f, 1);
    if (dos::IOResult() == 0) {
      if (create) dos::BlockWrite(f, "new", 3);
      dos::Close(f);
      (void)dos::IOResult();
    }
  }
  FUZZ_CHECK(Drive::Listing(d.outside).size() == 1, "a file was made outside the drive for \"%s\"", name.c_str());
  FILE* t = std::fopen((d.outside + "/target").c_str(), "r");
  char buf[8] = {};
  FUZZ_CHECK(t && std::fread(buf, 1, sizeof buf, t) == 4 && std::string(buf) == "data", "the file outside changed");
  std::fclose(t);
  struct stat st;
  FUZZ_CHECK(::lstat((d.root + "/PIPE").c_str(), &st) == 0 && S_ISFIFO(st.st_mode), "the FIFO was replaced");
  // What the name made on the drive goes again.
  for (const auto& p : Drive::Listing(d.root)) {
    std::error_code ec;
    if (!d.entries.count(p)) fs::remove_all(p, ec);
  }
  return 0;
}
