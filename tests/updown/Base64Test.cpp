// The table-driven Base64 against the plain one it replaced (kept here only)
// and against OpenSSL's encoder: the same bytes out, whatever the input.
#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "common/Base64.h"
#include "tests/updown/UpdownTestUtil.h"

namespace mirvanel {
namespace {

namespace old {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Maps one character to its 6-bit value, or to -1 for anything outside the alphabet; the caller
// treats -1 as failure.
int DecodeChar(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Each whole 3-byte group becomes four characters, one per 6 bits taken from the top. For example,
// the single byte 0xFF gives v = 0xFF0000, whose groups 63 and 48 come out as "/w==".
std::string Encode(std::string_view bytes) {
  std::string out;
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    uint32_t v = (uint32_t(uint8_t(bytes[i])) << 16) | (uint32_t(uint8_t(bytes[i + 1])) << 8) | uint8_t(bytes[i + 2]);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // A tail of one byte yields two characters and two '=', and a tail of two bytes yields three
  // characters and one '='.
  size_t rest = bytes.size() - i;
  if (rest) {
    uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
    if (rest == 2) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

// Stops at the first '=' and skips the four whitespace characters. On a foreign character it
// returns false and keeps the bytes decoded before it.
bool Decode(std::string_view text, std::string& out) {
  out.clear();
  uint32_t acc = 0;
  int bits = 0;
  for (unsigned char c : text) {
    if (c == '=') break;
    if (c == ' ' || c == '\r' || c == '\n' || c == '\t') continue;
    int d = DecodeChar(c);
    if (d < 0) return false;
    acc = (acc << 6) | uint32_t(d);
    bits += 6;
    // A byte is emitted once eight bits have gathered, so bits stays between 0 and 4 after each
    // emit. Leftover bits are dropped: "Q" alone yields nothing, while two characters yield one
    // byte.
    if (bits >= 8) {
      bits -= 8;
      out += char((acc >> bits) & 0xFF);
    }
  }
  return true;
}

}  // namespace old

std::string OpenSslEncode(const std::string& bytes) {
  // EVP_EncodeBlock writes a terminating NUL after the text, hence the extra byte. Its return
  // value counts only the text, and the resize keeps just that.
  std::string out(Base64Length(static_cast<std::int64_t>(bytes.size())) + 1, '\0');  // EVP adds a NUL
  const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::string RandomBytes(std::size_t n, std::mt19937& rng) {
  std::string s(n, '\0');
  // Only the low 8 bits of each generator word survive the cast to char.
  for (auto& c : s) c = static_cast<char>(rng());
  return s;
}

// Lengths 0-7 cover every fill; 6000 is the upload block, 6001 one past it.
TEST(Base64, EncodeMatchesTheOldEncoderAndOpenSsl) {
  std::mt19937 rng(20);
  std::vector<std::string> inputs;
  for (std::size_t n : {0, 1, 2, 3, 4, 5, 6, 7, 6000, 6001}) {
    inputs.push_back(test::PatternBytes(static_cast<std::int64_t>(n), static_cast<unsigned>(n)));
    inputs.push_back(RandomBytes(n, rng));
  }
  inputs.push_back(std::string(300, '\xff'));
  inputs.push_back(std::string(300, '\0'));
  // Two hundred more inputs, each of random length below 20000.
  for (int i = 0; i < 200; ++i) inputs.push_back(RandomBytes(rng() % 20000, rng));

  for (const auto& bytes : inputs) {
    const std::string want = old::Encode(bytes);
    // The old encoder is the reference. The new encoder, OpenSSL and the predicted length must all
    // agree with it.
    ASSERT_EQ(Base64Encode(bytes), want) << bytes.size();
    ASSERT_EQ(OpenSslEncode(bytes), want) << bytes.size();
    ASSERT_EQ(Base64Length(static_cast<std::int64_t>(bytes.size())), static_cast<std::int64_t>(want.size()));
    // Into a caller's buffer at an odd offset, touching nothing beyond.
    std::string buffer(want.size() + 3, '#');
    // The '#' sentinels on both sides show the write starts exactly at the offset and stops after
    // want.size() characters.
    ASSERT_EQ(Base64EncodeTo(bytes.data(), bytes.size(), buffer.data() + 1), want.size());
    ASSERT_EQ(buffer, "#" + want + "##");
  }
}

TEST(Base64, DecodeMatchesTheOldDecoder) {
  std::mt19937 rng(7);
  std::vector<std::string> texts = {
      "", "QQ", "Q", "QUI", "QUJD", "QUJDRA==", "QUJDRA", "QUJ DRA\r\n==", "QU=JD", "QUJD\tRE\nVG",
      "QUJD*RA==",   // a foreign character: false, the bytes before it kept
      "QUJDRA==QUJD",  // nothing after the fill counts
      "\xc3\xa9QUJD", "QUJD\x80", " \r\n\t", "====",
  };
  for (std::size_t n : {0, 1, 2, 3, 4, 5, 6, 7, 6000, 6001}) texts.push_back(old::Encode(RandomBytes(n, rng)));
  // Random texts over the alphabet with whitespace, fill and foreign characters mixed in.
  const std::string pool = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/ \r\n\t=*-\x80\xff";
  for (int i = 0; i < 2000; ++i) {
    std::string t(rng() % 40, '\0');
    // Odd rounds draw from the whole pool. Even rounds draw only from its first 64 characters, the
    // alphabet alone.
    for (auto& c : t) c = pool[rng() % (i % 2 ? pool.size() : 64)];
    texts.push_back(t);
  }

  for (const auto& text : texts) {
    // Starting got as "stale" checks that Base64Decode replaces the output instead of appending to
    // it.
    std::string want, got = "stale";
    const bool wantOk = old::Decode(text, want);
    ASSERT_EQ(Base64Decode(text, got), wantOk) << text;
    ASSERT_EQ(got, want) << text;
  }
}

}  // namespace
}  // namespace mirvanel
