#include "client/transfer/BgrColor.h"

namespace mirvanel {

QColor BgrColor(std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  return QColor(static_cast<int>(v & 0xFF), static_cast<int>(v >> 8 & 0xFF), static_cast<int>(v >> 16 & 0xFF));
}

}  // namespace mirvanel
