#include "common/Base64.h"

#include <array>
#include <bit>
#include <cstring>

namespace mirvanel {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two output characters per 12 input bits, laid out as they go to memory:
// three bytes are two lookups and two stores.
constexpr std::array<std::uint16_t, 4096> MakePairs() {
  std::array<std::uint16_t, 4096> t{};
  for (int i = 0; i < 4096; ++i) {
    const auto first = static_cast<std::uint8_t>(kAlphabet[i >> 6]);
    const auto second = static_cast<std::uint8_t>(kAlphabet[i & 63]);
    t[i] = std::endian::native == std::endian::little ? static_cast<std::uint16_t>(first | second << 8)
                                                      : static_cast<std::uint16_t>(first << 8 | second);
  }
  return t;
}
constexpr std::array<std::uint16_t, 4096> kPairs = MakePairs();

// Decoding: 0-63 a digit; the marks above have the top bits set so that one
// test on four characters tells whether any of them is special.
constexpr unsigned char kSkip = 0x40, kStop = 0x80, kBad = 0xC0;
constexpr std::array<unsigned char, 256> MakeDigits() {
  std::array<unsigned char, 256> t{};
  for (auto& v : t) v = kBad;
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<unsigned char>(i);
  t[' '] = t['\r'] = t['\n'] = t['\t'] = kSkip;
  t['='] = kStop;
  return t;
}
constexpr std::array<unsigned char, 256> kDigits = MakeDigits();

void PutPair(char* out, std::uint64_t twelveBits) { std::memcpy(out, &kPairs[twelveBits & 0xFFF], 2); }

}  // namespace

std::size_t Base64EncodeTo(const void* bytes, std::size_t length, char* out) {
  const auto* in = static_cast<const unsigned char*>(bytes);
  char* const start = out;
  std::size_t i = 0;
  // Six bytes per step from one eight-byte load, while eight remain.
  for (; i + 8 <= length; i += 6, out += 8) {
    std::uint64_t v;
    std::memcpy(&v, in + i, 8);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    PutPair(out, v >> 52);
    PutPair(out + 2, v >> 40);
    PutPair(out + 4, v >> 28);
    PutPair(out + 6, v >> 16);
  }
  for (; i + 3 <= length; i += 3, out += 4) {
    const std::uint32_t v = std::uint32_t(in[i]) << 16 | std::uint32_t(in[i + 1]) << 8 | in[i + 2];
    PutPair(out, v >> 12);
    PutPair(out + 2, v);
  }
  const std::size_t rest = length - i;
  if (rest) {
    std::uint32_t v = std::uint32_t(in[i]) << 16;
    if (rest == 2) v |= std::uint32_t(in[i + 1]) << 8;
    PutPair(out, v >> 12);
    out[2] = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out[3] = '=';
    out += 4;
  }
  return static_cast<std::size_t>(out - start);
}

std::string Base64Encode(std::string_view bytes) {
  std::string out(static_cast<std::size_t>(Base64Length(static_cast<std::int64_t>(bytes.size()))), '\0');
  Base64EncodeTo(bytes.data(), bytes.size(), out.data());
  return out;
}

bool Base64Decode(std::string_view text, std::string& out) {
  // At most three bytes per four characters, plus one for a trailing pair.
  out.resize(text.size() / 4 * 3 + 3);
  char* o = out.data();
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = p + text.size();
  std::uint32_t acc = 0;
  int bits = 0;
  bool ok = true;
  while (p < end) {
    if (bits == 0) {
      // Whole groups of four digits, the common case, without the bit counter.
      while (end - p >= 4) {
        const unsigned a = kDigits[p[0]], b = kDigits[p[1]], c = kDigits[p[2]], d = kDigits[p[3]];
        if ((a | b | c | d) & 0xC0) break;
        const std::uint32_t v = a << 18 | b << 12 | c << 6 | d;
        o[0] = static_cast<char>(v >> 16);
        o[1] = static_cast<char>(v >> 8);
        o[2] = static_cast<char>(v);
        o += 3;
        p += 4;
      }
      if (p == end) break;
    }
    const unsigned d = kDigits[*p++];
    if (d == kSkip) continue;
    if (d == kStop) break;
    if (d == kBad) {
      ok = false;
      break;
    }
    acc = (acc << 6) | d;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      *o++ = static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  out.resize(static_cast<std::size_t>(o - out.data()));
  return ok;
}

}  // namespace mirvanel
