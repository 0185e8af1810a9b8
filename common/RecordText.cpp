#include "common/RecordText.h"

#include <algorithm>
#include <cstring>

namespace mirvanel {

std::size_t Utf8CutLength(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text.size();
  // Step back over continuation bytes to the lead byte of the character that
  // would be cut. A character has at most three of them; more means the bytes
  // are not UTF-8 (file names need not be) and a plain cut is as good as any.
  std::size_t n = maxBytes;
  for (int back = 0; back <= 3; ++back, --n) {
    if ((static_cast<unsigned char>(text[n]) & 0xC0) != 0x80) return n;
    if (n == 0) break;
  }
  return maxBytes;
}

std::size_t CopyRecordText(char* field, std::size_t width, std::size_t maxBytes, std::string_view text) {
  if (width == 0) return 0;
  std::size_t n = Utf8CutLength(text, std::min(maxBytes, width - 1));
  // Text from the caller may hold a NUL; the field ends there anyway.
  n = std::min(n, text.find('\0'));
  std::memcpy(field, text.data(), n);
  std::memset(field + n, 0, width - n);
  return n;
}

std::string_view FieldText(const char* field, std::size_t width) {
  return std::string_view(field, strnlen(field, width));
}

}  // namespace mirvanel
