#include <gtest/gtest.h>

#include <string>

#include "common/FieldScrambler.h"

using namespace mirvanel;

namespace {

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s += static_cast<char>(v);
  return s;
}

std::string Pattern(size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += static_cast<char>((i * 37 + 11) & 0xFF);
  return s;
}

}  // namespace

// Worked out by hand from the key schedule (k = ((k + c) * 0x1B3F + 0x4C6D) mod
// 2^16, XOR with the high byte), never by running the code: other copies of the
// program must read what this one writes.
TEST(FieldScrambler, KnownAnswers) {
  struct Case {
    std::string plain;
    std::uint16_t key;
    const char* hex;
  } cases[] = {
      {"A", 0x71E4, "30"},
      {"AB", 0x71E4, "3039"},
      {"abc", 0x71E4, "107182"},
      {Bytes({0, 0, 0}), 0x71E4, "71669F"},
      {Bytes({0xFF}), 0x71E4, "8E"},
      {Bytes({0xB0, 0xA1}), 0x71E4, "C14B"},  // "가" in code page 949
      {"A", 0x0000, "41"},
      {"AA", 0x0000, "4176"},
      {"seed", 0xFFFF, "8C7230A8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hex);
    EXPECT_EQ(EncryptStr(c.plain, c.key), c.hex);
    EXPECT_EQ(DecryptStr(c.hex, c.key), c.plain);
  }
  EXPECT_EQ(kScrambleKey, 0x71E4);
}

TEST(FieldScrambler, RoundTripsAnyLength) {
  for (size_t n : {0u, 1u, 255u, 256u, 257u, 300u}) {
    SCOPED_TRACE(n);
    std::string plain = Pattern(n);
    std::string hex = EncryptStr(plain, kScrambleKey);
    ASSERT_EQ(hex.size(), 2 * n);
    EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_EQ(DecryptStr(hex, kScrambleKey), plain);
    EXPECT_EQ(EncryptStr(plain, kScrambleKey), hex) << "no random element";
  }
}

TEST(FieldScrambler, EveryByteValueRoundTripsAtEveryPosition) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  std::string reversed(all.rbegin(), all.rend());
  for (const std::string& plain : {all, reversed}) {
    for (std::uint16_t key : {std::uint16_t{0}, kScrambleKey, std::uint16_t{0xFFFF}})
      EXPECT_EQ(DecryptStr(EncryptStr(plain, key), key), plain);
  }
  for (int b = 0; b < 256; ++b) {
    std::string one(1, static_cast<char>(b));
    EXPECT_EQ(HexToStr(StrToHex(one)), one) << b;
  }
}

TEST(FieldScrambler, WrongKeyDoesNotUnscramble) {
  std::string hex = EncryptStr("http://blog.example/attach/1.jpg", kScrambleKey);
  EXPECT_NE(DecryptStr(hex, kScrambleKey + 1), "http://blog.example/attach/1.jpg");
}

TEST(FieldScrambler, HexEdgeCases) {
  struct Case {
    const char* text;
    std::string bytes;
  } cases[] = {
      {"", ""},
      {"00", Bytes({0})},
      {"0aFf", Bytes({0x0A, 0xFF})},
      {"0AFF", Bytes({0x0A, 0xFF})},
      {"414", "A"},         // odd last character ignored
      {"4", ""},            // a lone character is no pair
      {"41G2", ""},         // one bad pair spoils everything
      {"4142 ", "AB"},      // the trailing blank is the odd character
      {"41 42", ""},        // a blank inside a pair
      {"0x41", ""},         // no prefixes
      {"-1", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(HexToStr(c.text), c.bytes);
  }
  EXPECT_EQ(StrToHex(Bytes({0x00, 0x9F, 0xA0, 0xFF})), "009FA0FF");
}

TEST(FieldScrambler, UnscramblesLowerCaseAndRejectsBadHex) {
  std::string hex = EncryptStr("file name.zip", kScrambleKey);
  std::string lower = hex;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_EQ(DecryptStr(lower, kScrambleKey), "file name.zip");
  std::string spoiled = hex;
  spoiled[spoiled.size() - 1] = 'x';
  EXPECT_EQ(DecryptStr(spoiled, kScrambleKey), "");
  EXPECT_EQ(DecryptStr("", kScrambleKey), "");
  EXPECT_EQ(DecryptStr(hex + "7", kScrambleKey), "file name.zip");
}
