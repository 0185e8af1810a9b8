/*
 * Builds the 16x16 icon's pixels once at load and hands out a pointer to a record over them. Both
 * arrays have static storage, and kPixels is declared first, so it is initialised before kIcon and
 * the pointer stays valid.
 */
#include "plugin/media/windows/PluginIcon.h"

#include <array>
#include <cstdint>

namespace mirvanel::fennimo {

namespace {

constexpr int kSize = 16;

// A note on a round blue ground.
std::array<std::uint32_t, kSize * kSize> Pixels() {
  std::array<std::uint32_t, kSize * kSize> p{};
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // Doubled coordinates put the centre at (7.5, 7.5) with radius 7.5; e.g. corner (0, 0) gives
      // 450 > 225 and stays outside.
      int dx = 2 * x - 15, dy = 2 * y - 15;
      bool inside = dx * dx + dy * dy <= 15 * 15;
      bool stem = x == 9 && y >= 3 && y <= 10;
      bool flag = y == 3 && x >= 9 && x <= 11;
      int hx = 2 * x - 15, hy = 2 * y - 22;
      // The note head is a small disc centred at (7.5, 11).
      bool head = hx * hx + hy * hy <= 12;
      p[y * kSize + x] = !inside ? 0x00000000u : (stem || flag || head) ? 0xFFFFFFFFu : 0xFF2A6FDBu;
    }
  return p;
}

const std::array<std::uint32_t, kSize * kSize> kPixels = Pixels();
const TPluginIcon kIcon{kSize, kSize, kPixels.data()};

}  // namespace

const TPluginIcon* PluginIcon() { return &kIcon; }

}  // namespace mirvanel::fennimo
