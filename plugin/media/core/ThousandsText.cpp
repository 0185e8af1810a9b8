/*
 * Formats integers with comma groups: 1234567 becomes "1,234,567" by inserting at 4 and then at 1.
 * The minus sign is removed first and put back at the end.
 */
#include "plugin/media/core/ThousandsText.h"

namespace mirvanel::fennimo {

std::string ThousandsText(std::int64_t value) {
  const bool negative = value < 0;
  std::string digits = std::to_string(value);
  if (negative) digits.erase(0, 1);
  for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<std::size_t>(i), 1, ',');
  return negative ? "-" + digits : digits;
}

}  // namespace mirvanel::fennimo
