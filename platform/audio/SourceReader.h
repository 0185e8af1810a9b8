// What the decoders read through: turns "no data yet" from the source into a
// wait (the channel shows it as stalled) that the channel can break off for a
// seek, a stop or the stream's end of life.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/audio/AudioSource.h"

namespace mirvanel {

class SourceReader {
public:
  class Control {
  public:
    // Sleeps a little while the source has nothing; false = stop waiting.
    virtual bool keepWaiting() = 0;
    virtual void setStalled(bool stalled) = 0;

  protected:
    ~Control() = default;
  };

  SourceReader(AudioSource& source, Control& control) : source_(source), control_(control) {}

  // > 0 bytes, 0 at the end, -1 on failure or when the wait was broken off.
  int64_t read(void* buffer, size_t count);
  bool seek(int64_t offset);
  int64_t tell() const { return position_; }
  int64_t size() { return source_.size(); }
  // The last read was broken off; the decoder reading it must be opened anew.
  bool brokenOff() const { return brokenOff_; }
  void clearBrokenOff() { brokenOff_ = false; }

private:
  AudioSource& source_;
  Control& control_;
  int64_t position_ = 0;
  bool brokenOff_ = false;
};

}  // namespace mirvanel
