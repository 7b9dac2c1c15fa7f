// Encoding with FFmpeg's libraries: frames of the monitor and the speaker's
// sound into a WebM (VP9 or VP8, and Opus or Vorbis) or MP4 (H.264 or
// MPEG-4, and AAC) file, whichever of these encoders FFmpeg was built with.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pc/video_module.h"

struct QuarvelVideo {
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* videoStream = nullptr;
  AVStream* audioStream = nullptr;
  AVFrame* picture = nullptr;
  AVFrame* sound = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* scaler = nullptr;
  int width = 0, height = 0;
  int64_t frames = 0;
  int64_t samples = 0;
  std::vector<int16_t> pendingSound;  // samples waiting for a whole audio frame
  int soundFrame = 1024;              // samples per audio frame
  int fd = -1;                        // the file, opened and closed by the caller
  bool mp4 = false;
  bool headerWritten = false;
  std::string error;

  bool Fail(const std::string& what, int code = 0) {
    if (error.empty()) {
      error = what;
      if (code < 0) {
        char buf[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(code, buf, sizeof buf);
        error += std::string(" (") + buf + ")";
      }
    }
    return false;
  }
};

namespace {

void Copy(const std::string& s, char* out, size_t size) {
  if (out == nullptr || size == 0) return;
  std::snprintf(out, size, "%s", s.c_str());
}

const AVCodec* FirstEncoder(std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (const AVCodec* c = avcodec_find_encoder_by_name(n)) return c;
  return nullptr;
}

bool Supports(const AVCodec* codec, AVSampleFormat f) {
  if (codec->sample_fmts == nullptr) return f == AV_SAMPLE_FMT_S16;
  for (const AVSampleFormat* p = codec->sample_fmts; *p != AV_SAMPLE_FMT_NONE; ++p)
    if (*p == f) return true;
  return false;
}

// FFmpeg writes the file through these, on the descriptor it was given: it
// never opens a name itself (a name is never taken for a URL).
int WritePacket(void* opaque, uint8_t* data, int size) {  // FFmpeg 5 passes it non-const
  auto* v = static_cast<QuarvelVideo*>(opaque);
  for (int done = 0; done < size;) {
    const ssize_t n = ::write(v->fd, data + done, static_cast<size_t>(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return AVERROR(n < 0 ? errno : ENOSPC);
    done += static_cast<int>(n);
  }
  return size;
}

int64_t SeekFile(void* opaque, int64_t offset, int whence) {
  auto* v = static_cast<QuarvelVideo*>(opaque);
  if (whence == AVSEEK_SIZE) {
    struct stat st;
    return ::fstat(v->fd, &st) == 0 ? st.st_size : AVERROR(errno);
  }
  const off_t at = ::lseek(v->fd, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : at;
}

// The file's header, written with the first frame or sound, so that opening
// writes nothing: a run refused at its start leaves the file as it was.
bool WriteHeader(QuarvelVideo& v) {
  if (v.headerWritten) return true;
  AVDictionary* options = nullptr;
  // MP4 in fragments, each complete from its key frame on: a recording cut
  // off (the process killed, the disk full) plays up to its last fragment,
  // as a WebM does.
  if (v.mp4) av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
  const int r = avformat_write_header(v.format, &options);
  av_dict_free(&options);
  if (r < 0) return v.Fail("cannot write the video file", r);
  v.headerWritten = true;
  return true;
}

// Sends frame (null: the end) to the encoder and writes what comes out.
bool Encode(QuarvelVideo& v, AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
  int r = avcodec_send_frame(codec, frame);
  if (r < 0) return v.Fail("the encoder refused a frame", r);
  for (;;) {
    r = avcodec_receive_packet(codec, v.packet);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
    if (r < 0) return v.Fail("the encoder failed", r);
    av_packet_rescale_ts(v.packet, codec->time_base, stream->time_base);
    v.packet->stream_index = stream->index;
    r = av_interleaved_write_frame(v.format, v.packet);
    if (r < 0) return v.Fail("cannot write the video file", r);
  }
}

bool OpenVideo(QuarvelVideo& v, bool webm, int fps) {
  const AVCodec* codec =
      webm ? FirstEncoder({"libvpx-vp9", "libvpx"}) : FirstEncoder({"libx264", "mpeg4"});
  if (codec == nullptr) return v.Fail(webm ? "FFmpeg has no VP9 or VP8 encoder" : "FFmpeg has no H.264 or MPEG-4 encoder");
  v.video = avcodec_alloc_context3(codec);
  v.video->width = v.width;
  v.video->height = v.height;
  v.video->time_base = AVRational{1, fps};
  v.video->framerate = AVRational{fps, 1};
  v.video->pix_fmt = AV_PIX_FMT_YUV420P;
  v.video->gop_size = 2 * fps;
  v.video->thread_count = 2;
  if (v.format->oformat->flags & AVFMT_GLOBALHEADER) v.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  const std::string name = codec->name;
  if (name == "libvpx-vp9" || name == "libvpx") {
    // Real-time speed at constant quality: quick to encode (a window records
    // as it goes), and sharp enough for palette pictures.
    v.video->bit_rate = name == "libvpx" ? 8'000'000 : 0;
    av_opt_set(v.video->priv_data, "deadline", "realtime", 0);
    av_opt_set(v.video->priv_data, "cpu-used", "8", 0);
    av_opt_set(v.video->priv_data, "crf", "20", 0);
    av_opt_set(v.video->priv_data, "row-mt", "1", 0);
  } else if (name == "libx264") {
    av_opt_set(v.video->priv_data, "preset", "veryfast", 0);
    av_opt_set(v.video->priv_data, "crf", "16", 0);
  } else {
    v.video->bit_rate = 8'000'000;
  }
  int r = avcodec_open2(v.video, codec, nullptr);
  if (r < 0) return v.Fail("cannot open the " + name + " encoder", r);
  v.videoStream = avformat_new_stream(v.format, nullptr);
  if (v.videoStream == nullptr) return v.Fail("cannot add the video stream");
  v.videoStream->time_base = v.video->time_base;
  avcodec_parameters_from_context(v.videoStream->codecpar, v.video);

  v.picture = av_frame_alloc();
  v.picture->format = AV_PIX_FMT_YUV420P;
  v.picture->width = v.width;
  v.picture->height = v.height;
  if ((r = av_frame_get_buffer(v.picture, 0)) < 0) return v.Fail("out of memory", r);
  v.scaler = sws_getContext(v.width, v.height, AV_PIX_FMT_0RGB32, v.width, v.height, AV_PIX_FMT_YUV420P,
                            SWS_POINT, nullptr, nullptr, nullptr);
  if (v.scaler == nullptr) return v.Fail("cannot convert frames to YUV");
  return true;
}

bool OpenAudio(QuarvelVideo& v, bool webm) {
  const AVCodec* codec = webm ? FirstEncoder({"libopus", "libvorbis"}) : FirstEncoder({"aac"});
  if (codec == nullptr) return v.Fail(webm ? "FFmpeg has no Opus or Vorbis encoder" : "FFmpeg has no AAC encoder");
  v.audio = avcodec_alloc_context3(codec);
  v.audio->sample_rate = 48000;
  av_channel_layout_default(&v.audio->ch_layout, 1);
  v.audio->bit_rate = 96'000;
  v.audio->time_base = AVRational{1, v.audio->sample_rate};
  v.audio->sample_fmt = Supports(codec, AV_SAMPLE_FMT_S16)    ? AV_SAMPLE_FMT_S16
                        : Supports(codec, AV_SAMPLE_FMT_FLT)  ? AV_SAMPLE_FMT_FLT
                                                              : AV_SAMPLE_FMT_FLTP;
  if (v.format->oformat->flags & AVFMT_GLOBALHEADER) v.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  int r = avcodec_open2(v.audio, codec, nullptr);
  if (r < 0) return v.Fail(std::string("cannot open the ") + codec->name + " encoder", r);
  v.audioStream = avformat_new_stream(v.format, nullptr);
  if (v.audioStream == nullptr) return v.Fail("cannot add the sound stream");
  v.audioStream->time_base = v.audio->time_base;
  avcodec_parameters_from_context(v.audioStream->codecpar, v.audio);
  if (v.audio->frame_size > 0 && !(codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE))
    v.soundFrame = v.audio->frame_size;
  else if (v.audio->frame_size > 0)
    v.soundFrame = v.audio->frame_size;
  v.sound = av_frame_alloc();
  v.sound->format = v.audio->sample_fmt;
  v.sound->sample_rate = v.audio->sample_rate;
  av_channel_layout_copy(&v.sound->ch_layout, &v.audio->ch_layout);
  v.sound->nb_samples = v.soundFrame;
  if ((r = av_frame_get_buffer(v.sound, 0)) < 0) return v.Fail("out of memory", r);
  return true;
}

// One audio frame of count samples from the front of the pending ones.
bool SendSound(QuarvelVideo& v, int count) {
  if (av_frame_make_writable(v.sound) < 0) return v.Fail("out of memory");
  v.sound->nb_samples = count;
  const int16_t* in = v.pendingSound.data();
  if (v.audio->sample_fmt == AV_SAMPLE_FMT_S16) {
    std::memcpy(v.sound->data[0], in, static_cast<size_t>(count) * sizeof(int16_t));
  } else {
    auto* out = reinterpret_cast<float*>(v.sound->data[0]);
    for (int i = 0; i < count; ++i) out[i] = static_cast<float>(in[i]) / 32768.0f;
  }
  v.sound->pts = v.samples;
  v.samples += count;
  v.pendingSound.erase(v.pendingSound.begin(), v.pendingSound.begin() + count);
  return Encode(v, v.audio, v.audioStream, v.sound);
}

void Free(QuarvelVideo* v) {
  if (v->format != nullptr && v->format->pb != nullptr) {
    av_freep(&v->format->pb->buffer);
    avio_context_free(&v->format->pb);
  }
  avformat_free_context(v->format);
  avcodec_free_context(&v->video);
  avcodec_free_context(&v->audio);
  av_frame_free(&v->picture);
  av_frame_free(&v->sound);
  av_packet_free(&v->packet);
  sws_freeContext(v->scaler);
  delete v;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) QuarvelVideo* quarvel_video_open(
    int fd, int mp4, int width, int height, int fps, int* rate, char* error, size_t errorSize) {
  av_log_set_level(AV_LOG_ERROR);
  auto* v = new QuarvelVideo;
  v->width = width;
  v->height = height;
  v->fd = fd;
  v->mp4 = mp4 != 0;
  int r = avformat_alloc_output_context2(&v->format, nullptr, v->mp4 ? "mp4" : "webm", nullptr);
  bool ok = r >= 0 && v->format != nullptr ? true : v->Fail("cannot make a video file", r);
  v->packet = av_packet_alloc();
  ok = ok && OpenVideo(*v, !v->mp4, fps) && OpenAudio(*v, !v->mp4);
  if (ok) {
    constexpr int kBuffer = 1 << 16;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBuffer));
    v->format->pb = buffer ? avio_alloc_context(buffer, kBuffer, 1, v, nullptr, WritePacket, SeekFile) : nullptr;
    if (v->format->pb == nullptr) {
      av_free(buffer);
      ok = v->Fail("out of memory");
    }
    // Only a regular file is given, so the muxer may go back to finish its index.
    if (ok) v->format->pb->seekable = AVIO_SEEKABLE_NORMAL;
  }
  if (!ok) {
    Copy(v->error, error, errorSize);
    Free(v);
    return nullptr;
  }
  *rate = v->audio->sample_rate;
  return v;
}

extern "C" __attribute__((visibility("default"))) int quarvel_video_frame(QuarvelVideo* v, const uint32_t* pixels,
                                                                          int repeat) {
  if (!v->error.empty() || !WriteHeader(*v)) return 0;
  if (av_frame_make_writable(v->picture) < 0) return v->Fail("out of memory");
  const uint8_t* src[1] = {reinterpret_cast<const uint8_t*>(pixels)};
  const int stride[1] = {v->width * 4};
  sws_scale(v->scaler, src, stride, 0, v->height, v->picture->data, v->picture->linesize);
  for (int i = 0; i < repeat; ++i) {
    v->picture->pts = v->frames++;
    if (!Encode(*v, v->video, v->videoStream, v->picture)) return 0;
  }
  return 1;
}

extern "C" __attribute__((visibility("default"))) int quarvel_video_sound(QuarvelVideo* v, const int16_t* samples,
                                                                          int count) {
  if (!v->error.empty() || !WriteHeader(*v)) return 0;
  v->pendingSound.insert(v->pendingSound.end(), samples, samples + count);
  while (static_cast<int>(v->pendingSound.size()) >= v->soundFrame)
    if (!SendSound(*v, v->soundFrame)) return 0;
  return 1;
}

extern "C" __attribute__((visibility("default"))) int quarvel_video_close(QuarvelVideo* v, char* error,
                                                                          size_t errorSize) {
  if (!v->headerWritten && v->frames == 0 && v->pendingSound.empty()) {
    // Nothing was recorded (a run refused at its start): the file stays as it was.
    const bool ok = v->error.empty();
    if (!ok) Copy(v->error, error, errorSize);
    Free(v);
    return ok ? 1 : 0;
  }
  bool ok = v->error.empty() && WriteHeader(*v);
  if (ok && !v->pendingSound.empty()) {
    // The last audio frame, filled up with silence where the encoder wants whole frames.
    const bool variable = (v->audio->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) != 0;
    const int count = static_cast<int>(v->pendingSound.size());
    if (!variable) v->pendingSound.resize(static_cast<size_t>(v->soundFrame), 0);
    ok = SendSound(*v, variable ? count : v->soundFrame);
  }
  ok = ok && Encode(*v, v->video, v->videoStream, nullptr) && Encode(*v, v->audio, v->audioStream, nullptr);
  if (v->headerWritten) {
    const int r = av_write_trailer(v->format);
    if (ok && r < 0) ok = v->Fail("cannot finish the video file", r);
  }
  if (v->format->pb != nullptr) {
    avio_flush(v->format->pb);
    if (v->format->pb->error < 0 && ok) ok = v->Fail("cannot finish the video file", v->format->pb->error);
  }
  if (!ok) Copy(v->error, error, errorSize);
  Free(v);
  return ok ? 1 : 0;
}
