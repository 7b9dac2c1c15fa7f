// What the devices ask of the machine while the program works and waits:
// the host's requests served, the screen shown, the live keyboard looked at.
// The machine gives it to the devices that wait or work at length (the
// pacer, the video, the keyboard), which see no more of each other.
#pragma once
#include <cstddef>

namespace pc {

class Service {
 public:
  // The host's requests: a new pace, the open files written out, and the
  // last resort for the run's end: a program that reaches no poll or wait
  // within a grace time after the host asked is ended where it is.
  virtual void Serve() = 0;
  // The screen to the host.
  virtual void Show() = 0;
  // The live keyboard's keys taken from the host; they enter the machine at
  // the program's next poll or wait (a Pause halts it here and now).
  virtual void TakeHostKeys() = 0;
  // How many of them wait for that poll or wait.
  virtual size_t KeysWaiting() const = 0;
  // A wait on the host's clock ends early: a Ctrl-Break is coming, or the host ends the run.
  virtual bool WaitEnds() = 0;
  // The host asks the run to end (the window closed, a signal).
  virtual bool EndAsked() = 0;

 protected:
  ~Service() = default;
};

extern Service* currentService;
// The service of this run's machine.
inline Service& TheService() { return *currentService; }

}  // namespace pc
