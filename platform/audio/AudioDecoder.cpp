/*
 * Picks a decoder by sniffing the first four bytes. It reads them, rewinds the reader, and tries
 * libmpg123 when they look like MPEG audio. Otherwise, or when that open fails, it uses FFmpeg.
 */
#include "platform/audio/AudioDecoder.h"

#include "platform/audio/FfmpegDecoder.h"
#include "platform/audio/Mpg123Decoder.h"

namespace mirvanel {

namespace {

// An ID3v2 tag or an MPEG audio frame header at the very start.
bool LooksLikeMpegAudio(const unsigned char* b, int64_t n) {
  if (n >= 3 && b[0] == 'I' && b[1] == 'D' && b[2] == '3') return true;
  // A frame header starts with eleven set sync bits.
  if (n < 3 || b[0] != 0xff || (b[1] & 0xe0) != 0xe0) return false;
  int layer = (b[1] >> 1) & 3;
  // A bitrate index of 15 and a sample-rate index of 3 are not allowed in MPEG audio headers.
  int bitrate = b[2] >> 4;
  int rate = (b[2] >> 2) & 3;
  // Layer 0 is ADTS (AAC), which FFmpeg takes.
  return layer != 0 && bitrate != 15 && rate != 3;
}

}  // namespace

std::unique_ptr<AudioDecoder> AudioDecoder::open(SourceReader& reader, AudioError* error) {
  unsigned char head[4] = {};
  int64_t got = 0;
  while (got < static_cast<int64_t>(sizeof head)) {
    int64_t n = reader.read(head + got, sizeof head - static_cast<size_t>(got));
    if (n <= 0) break;
    got += n;
  }
  // A broken-off wait is reported as Timeout. AudioChannel::run keeps that code instead of the
  // source's failure.
  if (reader.brokenOff()) {
    *error = AudioError::Timeout;
    return nullptr;
  }
  if (got == 0 || !reader.seek(0)) {
    *error = AudioError::FileForm;
    return nullptr;
  }
  if (LooksLikeMpegAudio(head, got)) {
    auto mpeg = std::make_unique<Mpg123Decoder>(reader);
    if (mpeg->open(error)) return mpeg;
    // The reader must be rewound again before FFmpeg gets it; if it cannot be, the error set by
    // libmpg123 stands.
    if (reader.brokenOff() || !reader.seek(0)) return nullptr;
  }
  auto other = std::make_unique<FfmpegDecoder>(reader);
  if (other->open(error)) return other;
  return nullptr;
}

}  // namespace mirvanel
