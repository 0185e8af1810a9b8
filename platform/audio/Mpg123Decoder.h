// MPEG audio (MP3) through libmpg123, reading through our own callbacks.
#pragma once

#include <vector>

#include "platform/audio/AudioDecoder.h"

// A forward declaration, so that users of this header need no mpg123.h.
struct mpg123_handle_struct;

namespace mirvanel {

class Mpg123Decoder : public AudioDecoder {
public:
  explicit Mpg123Decoder(SourceReader& reader) : reader_(reader) {}
  ~Mpg123Decoder() override;
  Mpg123Decoder(const Mpg123Decoder&) = delete;
  Mpg123Decoder& operator=(const Mpg123Decoder&) = delete;

  bool open(AudioError* error);
  int64_t lengthFrames() override;
  int64_t read(float* out, size_t frames) override;
  bool seek(int64_t frame) override;

private:
  // Passed to the library as its callback handle, so it must outlive the decoder.
  SourceReader& reader_;
  mpg123_handle_struct* handle_ = nullptr;
  std::vector<int16_t> buffer_;
};

}  // namespace mirvanel
