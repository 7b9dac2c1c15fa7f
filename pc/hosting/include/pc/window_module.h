// The window module's entry points. Plain C types: the module and the
// program agree on this header and on pc::Host alone.
#pragma once
#include <stddef.h>
#include <stdint.h>

extern "C" {

struct QuarvelWindowOptions {
  const char* title;        // the program's name
  int scale;                // a pc::Scale
  int fullscreen;           // start in full screen
  const char* captureDir;   // where Ctrl+F5 and Ctrl+Alt+F5 put their files; "" the current folder
  int capture4By3;          // screenshots as the 4:3 picture
  int volume;               // the speaker's loudness, 0 to 100
  const char* help;         // the program's help text (its keys for Ctrl+F1), or ""
  int speed;                // the pace the run starts at, a pc::Speed
};

// Opens the window; returns a pc::Host (the caller owns it), or null with
// one line in error.
typedef void* (*QuarvelWindowOpen)(const QuarvelWindowOptions* options, char* error, size_t errorSize);
// True when a graphical display can be opened here.
typedef int (*QuarvelWindowAvailable)(void);
// Frames the window has shown since the process started: asked for by the
// window benchmark alone (bench/window_bench.cpp), straight from the module.
typedef uint64_t (*QuarvelWindowFrames)(void);

}
