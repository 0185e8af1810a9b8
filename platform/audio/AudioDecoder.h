// Turns a source's bytes into interleaved float samples at the stream's own
// rate, one or two channels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/audio/AudioLibrary.h"
#include "platform/audio/SourceReader.h"

namespace mirvanel {

class AudioDecoder {
public:
  virtual ~AudioDecoder() = default;

  // MPEG audio goes to libmpg123, everything else to FFmpeg. nullptr with
  // *error set when the bytes are not audio we can decode (or the reader's
  // wait was broken off).
  static std::unique_ptr<AudioDecoder> open(SourceReader& reader, AudioError* error);

  uint32_t rate() const { return rate_; }
  int channels() const { return channels_; }
  // Frames per channel in the whole stream, -1 when not known.
  virtual int64_t lengthFrames() = 0;
  // > 0 frames written to out (room for frames x channels floats), 0 at the
  // end, -1 on failure.
  virtual int64_t read(float* out, size_t frames) = 0;
  // Positions so that the next read starts at that frame.
  virtual bool seek(int64_t frame) = 0;

protected:
  uint32_t rate_ = 0;
  int channels_ = 0;
};

}  // namespace mirvanel
