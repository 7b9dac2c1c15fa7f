// The video module's entry points (FFmpeg lives in the module alone, loaded
// only by runs that record). Plain C types, so that the module and the
// program need agree on nothing else.
#pragma once
#include <stddef.h>
#include <stdint.h>

extern "C" {

typedef struct QuarvelVideo QuarvelVideo;

// Records into fd, an empty regular file open for writing (mp4: H.264 or
// MPEG-4 and AAC, in fragments; else WebM: VP9 or VP8, and Opus or Vorbis),
// frames of width x height at fps. The sound is mono, 16-bit, at *rate
// samples a second (the module chooses it). Writes nothing yet: null on
// failure, with one line in error. The caller closes fd after
// quarvel_video_close.
typedef QuarvelVideo* (*QuarvelVideoOpen)(int fd, int mp4, int width, int height, int fps, int* rate,
                                          char* error, size_t errorSize);
// The next frame, 0x00RRGGBB pixels row by row, shown for repeat frames.
// 0 once the file has failed (quarvel_video_close tells why).
typedef int (*QuarvelVideoFrame)(QuarvelVideo* video, const uint32_t* pixels, int repeat);
// The next samples of the sound.
typedef int (*QuarvelVideoSound)(QuarvelVideo* video, const int16_t* samples, int count);
// Finishes the file and frees video; 0 with one line in error on failure.
typedef int (*QuarvelVideoClose)(QuarvelVideo* video, char* error, size_t errorSize);

}
