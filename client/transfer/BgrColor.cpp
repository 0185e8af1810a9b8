/*
 * Converts between QColor and the stored 32-bit $00BBGGRR form; reading ignores the top byte, and
 * writing leaves it zero.
 */
#include "client/transfer/BgrColor.h"

namespace mirvanel {

// Example: 0x00336699 gives red 0x99, green 0x66 and blue 0x33.
QColor BgrColor(std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  return QColor(static_cast<int>(v & 0xFF), static_cast<int>(v >> 8 & 0xFF), static_cast<int>(v >> 16 & 0xFF));
}

std::int32_t BgrValue(const QColor& color) {
  const QColor rgb = color.toRgb();
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(rgb.blue()) << 16 |
                                   static_cast<std::uint32_t>(rgb.green()) << 8 | static_cast<std::uint32_t>(rgb.red()));
}

}  // namespace mirvanel
