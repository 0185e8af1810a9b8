// Texts in record fields: at most a given number of bytes, never a broken
// UTF-8 character at the end, the terminator always inside the field.
#pragma once

#include <cstddef>
#include <string_view>

namespace mirvanel {

// Copies text into a field of width bytes: at most min(maxBytes, width - 1)
// bytes, cut back to the start of a UTF-8 character, then the terminator; the
// rest of the field is zeroed so no stale bytes cross the boundary. Returns
// the number of text bytes copied. A width of 0 writes nothing.
std::size_t CopyRecordText(char* field, std::size_t width, std::size_t maxBytes, std::string_view text);

template <std::size_t N>
std::size_t SetRecordText(char (&field)[N], std::string_view text, std::size_t maxBytes = N - 1) {
  return CopyRecordText(field, N, maxBytes, text);
}

// The text of a field filled by the other side: up to its terminator, and
// never past the field even when the terminator is missing.
std::string_view FieldText(const char* field, std::size_t width);

template <std::size_t N>
std::string_view RecordText(const char (&field)[N]) {
  return FieldText(field, N);
}

// Longest prefix of text of at most maxBytes bytes that does not end inside
// a UTF-8 character.
std::size_t Utf8CutLength(std::string_view text, std::size_t maxBytes);

}  // namespace mirvanel
