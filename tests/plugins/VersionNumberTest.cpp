/*
 * Checks that VersionNumber::Parse accepts zero to four dot-separated decimal parts, pads the
 * missing parts with zeros and rejects everything else. It also checks that `<=` compares the
 * parts as numbers, one part at a time, not as text.
 */
#include <gtest/gtest.h>

#include "engine/VersionNumber.h"

using namespace mirvanel;

TEST(VersionNumber, Parses) {
  // One row per input: the text to parse and the string ToString must give back.
  struct Case {
    const char* text;
    const char* expected;  // nullptr: not a version
  };
  // Each part must fit in 32 unsigned bits: 4294967295 parses and 4294967296 does not. Empty
  // pieces, a fifth part, spaces, letters and signs all fail, while the empty text is 0.0.0.0.
  const Case cases[] = {
      {"1.2.3.4", "1.2.3.4"},
      {"1.0.10.0", "1.0.10.0"},
      {"1.2", "1.2.0.0"},
      {"7", "7.0.0.0"},
      {"", "0.0.0.0"},
      {"4294967295.0.0.1", "4294967295.0.0.1"},
      {"4294967296.0.0.0", nullptr},
      {"1.2.3.4.5", nullptr},
      {"1..2", nullptr},
      {"1.2.", nullptr},
      {".1", nullptr},
      {" 1.0", nullptr},
      {"1.0b", nullptr},
      {"-1.0", nullptr},
  };
  for (const auto& c : cases) {
    auto v = VersionNumber::Parse(c.text);
    if (c.expected) {
      ASSERT_TRUE(v) << c.text;
      EXPECT_EQ(v->ToString(), c.expected) << c.text;
    } else {
      // A rejected text must give an empty result, not a zero version.
      EXPECT_FALSE(v) << c.text;
    }
  }
}

TEST(VersionNumber, ComparesAsNumbersNotText) {
  struct Case {
    const char* required;
    const char* host;
    bool fits;
  };
  const Case cases[] = {
      {"1.0.10.0", "1.0.9.0", false},
      {"1.0.9.0", "1.0.10.0", true},
      {"1.0.0.0", "1.0.0.0", true},
      {"1.0", "1.0.0.0", true},
      {"1.0.0.1", "1.0", false},
      {"2", "10.0.0.0", true},
      {"0.2.0.0", "0.10.0.0", true},
  };
  // Both results are dereferenced unchecked, so every text in this table must be a valid version.
  for (const auto& c : cases)
    EXPECT_EQ(*VersionNumber::Parse(c.required) <= *VersionNumber::Parse(c.host), c.fits)
        << c.required << " on " << c.host;
}
