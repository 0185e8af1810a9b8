#include "engine/TransferTexts.h"

#include <cstdio>

namespace mirvanel {

std::string FormatThousands(std::int64_t value) {
  // Through unsigned so the most negative value has a magnitude too.
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  std::string out;
  out.reserve(digits.size() + digits.size() / 3 + 1);
  if (value < 0) out += '-';
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

std::string RetryText(const char* lead, std::int64_t partStart, int waitSeconds, int tryNumber) {
  return std::string(lead) + " " + FormatThousands(partStart) + " 부터 " + std::to_string(waitSeconds) +
         "초후 다시 시도합니다.(" + std::to_string(tryNumber) + ")";
}

std::string GaveUpText(int tries) { return std::to_string(tries) + "번 시도하였으나 실패하였습니다."; }

}  // namespace mirvanel

namespace mirvanel {

std::string SizeText(std::int64_t size) {
  auto scaled = [](std::int64_t value, std::int64_t unit, const char* suffix) {
    // One decimal digit, dropped when it is 0; rounding to the nearest tenth.
    const std::int64_t tenths = (value * 10 + unit / 2) / unit;
    std::string text = std::to_string(tenths / 10);
    if (tenths % 10) {
      text += '.';
      text += static_cast<char>('0' + tenths % 10);
    }
    return text + suffix;
  };
  if (size > 1073741824) return scaled(size, 1073741824, " G");
  if (size > 1048576) return scaled(size, 1048576, " M");
  if (size > 1024) return scaled(size, 1024, " Kb");
  return std::to_string(size) + " b";
}

}  // namespace mirvanel
