// Shots of the screen (PC_SHOTS): one each time the program starts to wait
// for a key (0001.png, 0002.png, ...) and one at the end (end.png), a text
// screen's cells beside each (.txt). They keep the drive's rules for
// links, and are given up, once told, when one cannot be written.
#pragma once
#include <string>


namespace pc {

class OpenFiles;
class Tracer;
struct Screen;

class Shots {
 public:
  // files: which host files are the run's outputs (never a shot's to replace);
  // who: the program, in messages.
  Shots(const OpenFiles& files, Tracer& tracer, std::string who);
  // The shot folder from now on (made before the start); empty: no shots.
  void Attach(std::string folder);
  // The program starts to wait for a key with nothing pending: the next numbered shot.
  void AtWait(const Screen& screen);
  void Take(const std::string& name, const Screen& screen);

 private:
  const OpenFiles& files_;
  Tracer& tracer_;
  std::string who_;
  std::string folder_;
  bool on_ = false;  // given up when a shot cannot be written
  int count_ = 0;
};

}  // namespace pc
