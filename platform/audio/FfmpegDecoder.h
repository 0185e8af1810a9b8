// Ogg, WMA, WAV, FLAC and other containers through FFmpeg. The demuxer reads
// only through our own callbacks: no protocol may be opened (so a hostile file
// cannot reach other files or addresses) and only audio demuxers are allowed.
#pragma once

#include <vector>

#include "platform/audio/AudioDecoder.h"

struct AVFormatContext;
struct AVIOContext;
struct AVCodecContext;
struct SwrContext;
struct AVPacket;
struct AVFrame;

namespace mirvanel {

class FfmpegDecoder : public AudioDecoder {
public:
  explicit FfmpegDecoder(SourceReader& reader) : reader_(reader) {}
  ~FfmpegDecoder() override;
  FfmpegDecoder(const FfmpegDecoder&) = delete;
  FfmpegDecoder& operator=(const FfmpegDecoder&) = delete;

  bool open(AudioError* error);
  int64_t lengthFrames() override { return length_; }
  int64_t read(float* out, size_t frames) override;
  bool seek(int64_t frame) override;

private:
  // Decodes until pending_ holds samples; false at the end or on failure.
  bool decodeMore();
  bool resetResampler();

  SourceReader& reader_;
  AVIOContext* io_ = nullptr;
  AVFormatContext* format_ = nullptr;
  AVCodecContext* codec_ = nullptr;
  SwrContext* swr_ = nullptr;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  int stream_ = -1;
  int64_t length_ = -1;
  int64_t startTime_ = 0;
  std::vector<float> pending_;
  size_t pendingUsed_ = 0;  // floats of pending_ already handed out
  int64_t seekTarget_ = -1;
  bool drained_ = false;
  bool failed_ = false;
};

}  // namespace mirvanel
