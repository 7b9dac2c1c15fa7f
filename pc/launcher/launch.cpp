#include "pc/launch.h"

#include <signal.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "pc/crt.h"
#include "pc/dos.h"
#include "pc/machine.h"
#include "pc/memory.h"
#include "pc/output_files.h"
#include "pc/outputs.h"
#include "pc/printable.h"
#include "pc/recorder.h"

namespace rt {

namespace {

void OnInterrupt(int) { pc::Keyboard::interrupted.store(true); }

// Ctrl-C in the terminal, and the host's requests to end (SIGTERM, SIGHUP),
// act as Ctrl-Break, so that the run ends as after one, with its files
// closed and its outputs finished; a second one ends the process at once.
// A closed pipe is a failed write of the output it carries, not the end.
void TakeSignals() {
  struct sigaction sa {};
  sa.sa_handler = OnInterrupt;
  sa.sa_flags = SA_RESETHAND;
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaction(sig, &sa, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
}

// The command line's words, as DOS sees them: separated by runs of blanks
// or control characters.
std::vector<std::string> DosWords(int argc, char** argv) {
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
  return args;
}

// The program's files on drive C:, as the checks of the outputs count them.
std::vector<pc::ProgramFile> ProgramFiles(const Program& program, const pc::Config& config,
                                          const std::vector<std::string>& args) {
  std::vector<pc::ProgramFile> files;
  for (const std::string& name : program.files)
    if (auto host = dos::HostPathOnDrive(config.driveC, name)) files.push_back({name, *host});
  if (program.reads)
    for (const std::string& name : program.reads(args))
      if (auto host = dos::HostPathOnDrive(config.driveC, name)) files.push_back({name, *host, true});
  return files;
}

// After the outputs are open: one that is, by device and inode, one of the
// program's files on drive C: (another name for it: a bind mount, a
// case-insensitive disk) refuses the start.
void RefuseOutputsOnProgramFiles(pc::OutputFiles& outputs, const std::vector<pc::ProgramFile>& files) {
  for (const pc::ProgramFile& f : files) {
    struct stat st;
    if (!outputs.startError().empty() || ::stat(f.hostPath.c_str(), &st) != 0) continue;
    if (const char* output = outputs.OutputOn(st))
      outputs.RefuseStart(std::string(output) + " and " + (f.input ? "the program's input " : "drive C:'s ") +
                          f.dosName + ": both name the file \"" + f.hostPath + "\"");
  }
}

int Execute(const Program& program, const pc::Config& config, pc::Host& host, std::vector<std::string> args,
            const std::vector<pc::ProgramFile>& files, pc::Screen* screenAtEnd = nullptr) {
  pc::Memory memory;  // the PC's memory, beside its hardware
  // The outputs first, before anything else is made; they outlive the machine.
  pc::OutputFiles outputs(config, program.name);
  pc::Machine machine(config, host, program.name, std::move(args));
  RefuseOutputsOnProgramFiles(outputs, files);
  // The video last: its encoder made on the file opened for it, then
  // handed to the host, which records on its own clock.
  if (const int videoFd = outputs.startError().empty() ? outputs.TakeVideo() : -1; videoFd >= 0) {
    std::string why;
    auto video = pc::Recorder::Open(videoFd, config.videoPath, config.scale, why);
    if (!video) outputs.RefuseStart("PC_VIDEO: " + why);
    else if (!host.RecordRun(video, config.videoPath)) outputs.RefuseStart("PC_VIDEO: this machine cannot record a video");
  }
  if (!outputs.startError().empty()) {
    std::cerr << program.name << ": " << pc::Printable(outputs.startError()) << "\n";
    return pc::kExitBadSetting;
  }
  outputs.Commit();
  machine.Attach(outputs.Sinks());
  RestoreStartValues();  // the program's variables as at its start, whatever an earlier run left
  int code = 0;
  bool runChain = true;
  try {
    if (program.needsFpu && !config.fpu) {
      crt::WriteLn("Numeric co-processor required");
      std::fputs("Numeric co-processor required\n", stdout);
      Halt(pc::kExitAborted);
    }
    program.main();
  } catch (const pc::ProgramEnd& end) {
    code = end.code;
    runChain = code != pc::kExitKeysUsedUp;  // a run stopped by the stand-in itself leaves the screen as it stood
  } catch (const std::exception& e) {
    std::cerr << program.name << ": internal error: " << e.what() << "\n";
    code = pc::kExitAborted;
  }
  pc::RunTimeState& rts = memory.runTime;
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
  if (screenAtEnd) *screenAtEnd = machine.video().screen();
  return code;
}

}  // namespace

int Run(const Program& program, int argc, char** argv) {
  const std::vector<std::string> args = DosWords(argc, argv);
  // An option the program does not know (a --help or --version alone was
  // answered before the run) is a mistyped request, not a DOS name: nothing
  // runs on it.
  for (const std::string& word : args) {
    if (word.starts_with("--") || word == "-h") {
      std::cerr << program.name << ": bad argument \"" << pc::Printable(word) << "\"; " << program.name
                << " --help shows the usage\n";
      return pc::kExitUsage;
    }
  }
  TakeSignals();
  std::string error;
  auto config = pc::ReadConfig([](const char* n) { return std::getenv(n); }, error);
  std::vector<pc::ProgramFile> files;
  if (config) files = ProgramFiles(program, *config, args);
  if (config && !pc::CheckOutputs(*config, files, error)) config.reset();
  if (!config) {
    if (pc::Keyboard::interrupted.load()) {
      // The host ended the run before it started (while a key script was read).
      std::cerr << program.name << ": ended by a signal before the run started\n";
      return pc::kExitAborted;
    }
    std::cerr << program.name << ": " << pc::Printable(error) << "\n";
    return pc::kExitBadSetting;
  }
  std::unique_ptr<pc::Host> host;
  if (config->display == pc::Display::Window) {
    host = pc::MakeWindowHost(program.name, *config, error, program.help);
    if (!host) {
      std::cerr << program.name << ": " << pc::Printable(error) << "\n";
      return pc::kExitBadSetting;
    }
  } else if (config->display == pc::Display::Auto) {
    // The default: a window where one can open, else headless, which is said
    // first, since keys then come from the key script alone.
    std::string why;
    if (pc::WindowAvailable(why)) host = pc::MakeWindowHost(program.name, *config, why, program.help);
    if (!host) std::cerr << program.name << ": no window (" << why << "); the run goes on headless\n";
  }
  if (!host) host = pc::MakeHeadlessHost(program.name);
  return Execute(program, *config, *host, args, files);
}

RunEnd RunWith(const Program& program, const pc::Config& config, pc::Host& host, std::vector<std::string> args) {
  RunEnd end;
  std::string error;
  const std::vector<pc::ProgramFile> files = ProgramFiles(program, config, args);
  if (!pc::CheckOutputs(config, files, error)) {
    std::cerr << program.name << ": " << pc::Printable(error) << "\n";
    end.code = pc::kExitBadSetting;
  } else {
    end.code = Execute(program, config, host, std::move(args), files, &end.screen);
  }
  return end;
}

}  // namespace rt
