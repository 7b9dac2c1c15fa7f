#include "pc/runtime.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "pc/crt.h"
#include "pc/machine.h"

namespace rt {

ExitProcVariable::operator ExitHandler() const { return pc::M().runTime().exitProc; }

const ExitProcVariable& ExitProcVariable::operator=(ExitHandler handler) const {
  pc::M().runTime().exitProc = handler;
  return *this;
}

ExitCodeVariable::operator int() const { return pc::M().runTime().exitCode; }

void Halt(int code) { throw pc::ProgramEnd{code}; }

int ParamCount() { return static_cast<int>(pc::M().args().size()); }

std::string ParamStr(int i) {
  if (i == 0) return pc::M().programName();
  if (i < 0 || i > ParamCount()) return {};
  return pc::M().args()[static_cast<size_t>(i - 1)];
}

namespace {

void OnInterrupt(int) { pc::Machine::interrupted.store(true); }

bool MakeFolders(const std::string& path) {
  if (path.empty()) return false;
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash))) return false;
  return ::mkdir(path.c_str(), 0777) == 0 || errno == EEXIST;
}

bool CanCreate(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

// The outputs a run was asked for must be writable before anything runs.
bool CheckOutputs(const pc::Config& c, std::string& error) {
  if (!c.shotsDir.empty() && (!MakeFolders(c.shotsDir) || ::access(c.shotsDir.c_str(), W_OK) != 0)) {
    error = "PC_SHOTS: cannot write to the folder \"" + c.shotsDir + "\"";
    return false;
  }
  if (!c.wavPath.empty() && !CanCreate(c.wavPath)) {
    error = "PC_WAV: cannot write \"" + c.wavPath + "\"";
    return false;
  }
  if (!c.tracePath.empty() && !CanCreate(c.tracePath)) {
    error = "PC_TRACE: cannot write \"" + c.tracePath + "\"";
    return false;
  }
  struct stat st;
  if (::stat(c.driveC.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error = "PC_DRIVE_C: \"" + c.driveC + "\" is not a folder";
    return false;
  }
  return true;
}

int Execute(const Program& program, const pc::Config& config, std::unique_ptr<pc::Host> host,
            std::vector<std::string> args) {
  pc::Machine machine(config, std::move(host), program.name, std::move(args));
  int code = 0;
  bool runChain = true;
  try {
    if (program.needsFpu && !config.fpu) {
      crt::WriteLn("Numeric co-processor required");
      std::fputs("Numeric co-processor required\n", stdout);
      Halt(255);
    }
    program.main();
  } catch (const pc::ProgramEnd& end) {
    code = end.code;
    runChain = code != 3;  // a run stopped by the stand-in itself leaves the screen as it stood
  } catch (const std::exception& e) {
    std::cerr << program.name << ": internal error: " << e.what() << "\n";
    code = 255;
  }
  pc::RunTimeState& rts = machine.runTime();
  rts.exitCode = code;
  while (runChain && rts.exitProc) {
    ExitHandler handler = rts.exitProc;
    rts.exitProc = nullptr;
    try {
      handler();
    } catch (const pc::ProgramEnd& end) {
      code = rts.exitCode = end.code;
    }
  }
  machine.Finish(code);
  return code;
}

bool CheckScript(const Program& program, const pc::Config& config, bool fromFile) {
  std::string error;
  if (!pc::ParseKeyScript(config.keys, error)) {
    std::cerr << program.name << ": " << (fromFile ? "PC_KEYS_FILE" : "PC_KEYS") << ": " << error << "\n";
    return false;
  }
  return true;
}

}  // namespace

int Run(const Program& program, int argc, char** argv) {
  std::string error;
  auto config = pc::ReadConfig([](const char* n) { return std::getenv(n); }, error);
  if (!config) {
    std::cerr << program.name << ": " << error << "\n";
    return 4;
  }
  if (!CheckScript(program, *config, std::getenv("PC_KEYS_FILE") != nullptr)) return 4;
  if (!CheckOutputs(*config, error)) {
    std::cerr << program.name << ": " << error << "\n";
    return 4;
  }
  std::unique_ptr<pc::Host> host;
  if (config->display == pc::Display::Window) {
    host = pc::MakeWindowHost(program.name, error);
    if (!host) {
      std::cerr << program.name << ": " << error << "\n";
      return 4;
    }
  } else if (config->display == pc::Display::Auto && pc::WindowAvailable()) {
    host = pc::MakeWindowHost(program.name, error);
  }
  if (!host) host = pc::MakeHeadlessHost();

  struct sigaction sa {};
  sa.sa_handler = OnInterrupt;
  sa.sa_flags = SA_RESETHAND;  // a second Ctrl-C ends the process the hard way
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);

  // The command line's words, as DOS sees them: separated by runs of blanks
  // or control characters.
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    std::string word;
    for (const char* p = argv[i];; ++p) {
      if (*p == '\0' || static_cast<unsigned char>(*p) <= 32) {
        if (!word.empty()) args.push_back(word);
        word.clear();
        if (*p == '\0') break;
      } else {
        word += *p;
      }
    }
  }
  return Execute(program, *config, std::move(host), std::move(args));
}

int RunWith(const Program& program, const pc::Config& config, std::vector<std::string> args) {
  std::string error;
  if (!CheckScript(program, config, false)) return 4;
  if (!CheckOutputs(config, error)) {
    std::cerr << program.name << ": " << error << "\n";
    return 4;
  }
  return Execute(program, config, pc::MakeHeadlessHost(), std::move(args));
}

}  // namespace rt
