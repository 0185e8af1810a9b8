/*
 * On the first Get, builds a lookup of every lead byte alone and every two-byte pair by converting
 * each through iconv from CP949 to UTF-32LE. Text is then decoded from the table alone.
 */
#include "Cp949Table.h"

#include <iconv.h>

#include "platform/TextCodec.h"

namespace mirvanel {
namespace {

// One code point, or 0 when the converter refuses the bytes or yields more than one.
char32_t DecodeOne(iconv_t cd, const unsigned char* bytes, size_t n) {
  // Resets the converter's state so one lookup never affects the next.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char in[2] = {static_cast<char>(bytes[0]), n > 1 ? static_cast<char>(bytes[1]) : '\0'};
  char* src = in;
  size_t left = n;
  char32_t outBuf[4] = {};
  char* dst = reinterpret_cast<char*>(outBuf);
  size_t room = sizeof outBuf;
  if (iconv(cd, &src, &left, &dst, &room) == static_cast<size_t>(-1) || left != 0) return 0;
  // Exactly one code point must come out; a pair that yields two, or nothing, counts as no
  // character.
  if (sizeof outBuf - room != sizeof(char32_t)) return 0;
  return outBuf[0];
}

constexpr char32_t kReplacement = 0xFFFD;

}  // namespace

const Cp949Table& Cp949Table::Get() {
  static const Cp949Table table;
  return table;
}

Cp949Table::Cp949Table() {
  for (unsigned b = 0; b < 0x80; ++b) singles_[b] = b;
  iconv_t cd = iconv_open("UTF-32LE", "CP949");
  if (cd == reinterpret_cast<iconv_t>(-1)) return;  // ASCII only; the rest reads as U+FFFD
  for (unsigned b = 0x80; b < 0x100; ++b) {
    unsigned char one[1] = {static_cast<unsigned char>(b)};
    singles_[b] = DecodeOne(cd, one, 1);
    for (unsigned t = 0; t < 0x100; ++t) {
      unsigned char two[2] = {static_cast<unsigned char>(b), static_cast<unsigned char>(t)};
      pairs_[b * 256 + t] = DecodeOne(cd, two, 2);
    }
  }
  iconv_close(cd);
}

std::string Cp949Table::ToUtf8(std::string_view bytes) const {
  std::string out;
  out.reserve(bytes.size() * 3 / 2);
  size_t i = 0;
  const size_t n = bytes.size();
  while (i < n) {
    unsigned char b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    // A lead byte at the end of the text has no trail byte and falls through to singles_.
    if (i + 1 < n) {
      // A pair wins over the single byte: lead 0xB0 with trail 0xA1 reads index 0xB0 * 256 + 0xA1
      // = 45217.
      char32_t cp = pairs_[b * 256 + static_cast<unsigned char>(bytes[i + 1])];
      if (cp != 0) {
        AppendUtf8(out, cp);
        i += 2;
        continue;
      }
    }
    // A refused pair consumes only its lead byte, so the trail byte is decoded on its own next.
    AppendUtf8(out, singles_[b] != 0 ? singles_[b] : kReplacement);
    ++i;
  }
  return out;
}

}  // namespace mirvanel
