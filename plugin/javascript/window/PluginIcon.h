// The plug-in's icon picture.
#pragma once

#include <array>
#include <cstdint>

namespace mirvanel::zentrava {

inline constexpr int kIconSize = 16;
std::array<std::uint32_t, kIconSize * kIconSize> PluginIconPixels();

}  // namespace mirvanel::zentrava
