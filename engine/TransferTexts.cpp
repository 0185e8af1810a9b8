/*
 * Builds the texts the transfer jobs show: numbers grouped by thousands, retry and give-up lines,
 * and the wording for an exception that ended a job.
 */
#include "engine/TransferTexts.h"

#include <cstdio>
#include <new>

#include "engine/ESqliteError.h"

namespace mirvanel {

std::string FormatThousands(std::int64_t value) {
  // Through unsigned so the most negative value has a magnitude too.
  std::uint64_t magnitude = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  std::string out;
  out.reserve(digits.size() + digits.size() / 3 + 1);
  if (value < 0) out += '-';
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // Example: -1234567 gives digits "1234567" from its magnitude; commas go where the remaining
    // digit count is a multiple of three, giving "-1,234,567".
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

std::string JobErrorText(const std::exception* e) {
  // A null e fails both casts and gets the general text; out of memory is tested before the
  // database error.
  if (dynamic_cast<const std::bad_alloc*>(e)) return kOutOfMemoryText;
  if (auto* db = dynamic_cast<const ESqliteError*>(e)) return std::string(kCatalogueFailedText) + " (" + db->what() + ")";
  return kJobFailedText;
}

}  // namespace mirvanel
