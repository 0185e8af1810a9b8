// The equaliser dialog's 17 presets and the band labels.
#pragma once

#include <array>
#include <cstdint>

namespace mirvanel::fennimo {

inline constexpr int kEqualiserBands = 10;
inline constexpr int kEqualiserPresets = 17;
inline constexpr int kBandGainMin = -15;
inline constexpr int kBandGainMax = 15;

struct EqualiserPreset {
  const char* name;
  std::array<std::int8_t, kEqualiserBands> values;  // stored values; positions are value * 15 / 100
};

extern const std::array<EqualiserPreset, kEqualiserPresets> kEqualiserPresetTable;
extern const std::array<const char*, kEqualiserBands> kEqualiserBandLabels;

// The track bar position of a stored value (integer division toward zero).
constexpr int PresetPosition(int storedValue) { return storedValue * 15 / 100; }

}  // namespace mirvanel::fennimo
