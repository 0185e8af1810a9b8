/*
 * Holds the equaliser's preset, switch and ten band gains, moves them to and from host settings,
 * and applies them as one equaliser effect per band on a channel. AddEffects has to run on each
 * new channel before SetBandGain can change its bands.
 */
#include "plugin/media/core/EqualiserState.h"

#include <string>

namespace mirvanel::fennimo {

void EqualiserState::Load(const HostSettings& store) {
  preset = store.ReadInteger("eq_prest", 0, 0, kEqualiserPresets - 1);
  enabled = store.ReadInteger("eq_enable", 1, 0, 1);
  for (int i = 0; i < kEqualiserBands; ++i)
    gains[i] = store.ReadInteger(("eq_value" + std::to_string(i + 1)).c_str(), 0, kBandGainMin, kBandGainMax);
}

void EqualiserState::Save(const HostSettings& store) const {
  store.WriteInteger("eq_enable", enabled);
  store.WriteInteger("eq_prest", preset);
  for (int i = 0; i < kEqualiserBands; ++i) store.WriteInteger(("eq_value" + std::to_string(i + 1)).c_str(), gains[i]);
}

void EqualiserState::AddEffects(AudioLibrary& library, AudioHandle channel) {
  // The handles are kept in effects so SetBandGain can reach each band's effect later.
  for (int i = 0; i < kEqualiserBands; ++i) effects[i] = library.ChannelSetFX(channel, kAudioFxParamEq);
  // When the equaliser is off, the effects are still installed, at gain 0.
  for (int i = 0; i < kEqualiserBands; ++i) SetBandGain(library, i, enabled == 1 ? gains[i] : 0);
}

void EqualiserState::SetBandGain(AudioLibrary& library, int band, int gain) const {
  // A band outside 0..9, or one whose effect handle is 0, is skipped.
  if (band < 0 || band >= kEqualiserBands || !effects[band]) return;
  AudioEqParams params{};
  // The current parameters are read first, so only the gain changes and the other fields keep
  // their values.
  if (!library.FXGetParameters(effects[band], &params)) return;
  params.gain = static_cast<float>(gain);
  library.FXSetParameters(effects[band], &params);
}

}  // namespace mirvanel::fennimo
