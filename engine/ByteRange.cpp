#include "engine/ByteRange.h"

#include <cctype>
#include <limits>

namespace mirvanel {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Digits only, as many as given: a position past what 64 bits hold is past
// every file's end, so it stays at the largest value rather than wrapping.
bool Number(std::string_view s, std::int64_t& v) {
  if (s.empty()) return false;
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    const int digit = c - '0';
    v = v > (kMax - digit) / 10 ? kMax : v * 10 + digit;
  }
  return true;
}

}  // namespace

RangeRequest ParseRangeHeader(std::string_view value) {
  RangeRequest r;
  value = Trim(value);
  constexpr std::string_view kUnit = "bytes=";
  if (value.size() < kUnit.size()) return r;
  for (std::size_t i = 0; i < kUnit.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(value[i])) != kUnit[i]) return r;
  std::string_view text = Trim(value.substr(kUnit.size()));
  if (text.find(',') != std::string_view::npos) return r;
  if (text.size() > 1 && text[0] == '-' && text.find('-', 1) == std::string_view::npos) {
    if (!Number(text.substr(1), r.suffixLength)) return r;
    r.suffix = r.given = true;
    return r;
  }
  // A start written below 0 ("-1-100") is taken as 0 later, not refused.
  bool negative = !text.empty() && text[0] == '-';
  std::size_t dash = text.find('-', negative ? 1 : 0);
  if (dash == std::string_view::npos) return r;
  std::int64_t start = 0;
  if (!Number(text.substr(negative ? 1 : 0, dash - (negative ? 1 : 0)), start)) return r;
  std::string_view endText = text.substr(dash + 1);
  std::int64_t end = -1;
  if (!endText.empty() && !Number(endText, end)) return r;
  r.start = negative ? -start : start;
  r.end = end;
  r.given = true;
  return r;
}

RangePlan PlanRange(const RangeRequest& range, std::int64_t size) {
  RangePlan whole{200, 0, size - 1, size, false};
  if (!range.given) return whole;
  std::int64_t start, end;
  if (range.suffix) {
    if (range.suffixLength == 0 || size == 0) return {416, 0, -1, 0, false};
    start = range.suffixLength >= size ? 0 : size - range.suffixLength;
    end = size - 1;
  } else {
    start = range.start < 0 ? 0 : range.start;
    if (start >= size) return {416, 0, -1, 0, false};
    end = range.end < 0 || range.end >= size ? size - 1 : range.end;
    // A range that ends before it starts is not one; send the whole entry.
    if (range.end >= 0 && range.end < start) return whole;
  }
  return {206, start, end, end - start + 1, true};
}

}  // namespace mirvanel
