// The player's equaliser: ten bands on the current channel, their gains, the
// chosen preset and whether it is on. Read from the settings when the player
// is made and written back when it goes.
#pragma once

#include <array>

#include "platform/audio/AudioLibrary.h"
#include "plugin/media/core/EqualiserPresets.h"
#include "plugin/media/core/FennimoSettings.h"

namespace mirvanel::fennimo {

struct EqualiserState {
  std::array<AudioHandle, kEqualiserBands> effects{};  // of the current channel
  int preset = 0;
  std::array<int, kEqualiserBands> gains{};  // -15..15 dB
  int enabled = 1;

  void Load(const HostSettings& store);
  void Save(const HostSettings& store) const;
  // Ten new bands on the channel, each at its gain (0 when off); centre and
  // bandwidth stay as the library starts them.
  void AddEffects(AudioLibrary& library, AudioHandle channel);
  // One band's gain on the channel, now.
  void SetBandGain(AudioLibrary& library, int band, int gain) const;
};

}  // namespace mirvanel::fennimo
