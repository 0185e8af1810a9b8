// Compressed test sounds (WMA, Ogg Vorbis, FLAC) written with FFmpeg's own encoders.
#pragma once

#include <string>

#include "tests/audio/TestSounds.h"

namespace mirvanel::test {

// false when this FFmpeg has no such encoder or muxer.
bool EncodeWithFfmpeg(const Pcm& pcm, const std::string& path, const char* container, const char* encoder);

}  // namespace mirvanel::test
