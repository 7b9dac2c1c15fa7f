#include "pc/machine.h"

namespace pc {

Machine* currentMachine = nullptr;

Machine::Machine(Config config, Host& host, std::string programName, std::vector<std::string> args)
    : config_(std::move(config)),
      host_(host),
      programName_(std::move(programName)),
      args_(std::move(args)),
      pacer_(host_, config_.speed, host_.HasLiveKeyboard(), *this, tracer_),
      video_(host_, config_.graphics, config_.uploadMs, host_.HasLiveKeyboard(), pacer_, tracer_, *this),
      speaker_(host_, pacer_, tracer_, programName_),
      files_(programName_, config_.driveC),
      shots_(files_, tracer_, programName_),
      keyboard_(host_, config_.keys, pacer_, tracer_, speaker_, *this, shots_, video_.screen(), programName_) {
  files_.TellAlso([this](const std::string& line) { host_.Notice(line); });
  currentMachine = this;
  currentService = this;
  currentTracer = &tracer_;
  currentPacer = &pacer_;
  currentVideo = &video_;
  currentSpeaker = &speaker_;
  currentFiles = &files_;
  currentKeyboard = &keyboard_;
  host_.Title(programName_);
  host_.PaceIs(config_.speed);
  host_.Present(video_.screen());
}

Machine::~Machine() {
  if (currentMachine != this) return;
  currentMachine = nullptr;
  currentService = nullptr;
  currentTracer = nullptr;
  currentPacer = nullptr;
  currentVideo = nullptr;
  currentSpeaker = nullptr;
  currentFiles = nullptr;
  currentKeyboard = nullptr;
}

void Machine::Attach(RunSinks sinks) {
  tracer_.Attach(sinks.trace);
  keyboard_.Attach(sinks.keys, std::move(sinks.keysPath));
  speaker_.Attach(sinks.wavFd, std::move(sinks.wavPath));
  shots_.Attach(std::move(sinks.shotsDir));
  files_.SetOutputs(std::move(sinks.files));
  tracer_.Event("start ", programName_);
}

void Machine::Serve() {
  if (Speed asked; host_.PaceAsked(asked)) pacer_.ChangePace(asked);
  if (host_.WantsFilesWritten()) {
    files_.FlushAll();
    host_.FilesWritten();
  }
  keyboard_.EndWhenOverdue();
}

void Machine::Finish(int code) {
  if (finished_) return;
  finished_ = true;
  pacer_.SettleAtEnd();
  files_.CloseAll();
  shots_.Take("end", video_.screen());
  speaker_.Finish();
  tracer_.Event("exit ", code);
  tracer_.Close();
  host_.Present(video_.screen());
  host_.End();
}

}  // namespace pc
