/*
 * Checks the local date text: a TDateTime counts days from 1899-12-30, with the fraction giving
 * the time of day, written as "YYYY-MM-DD HH:MM:SS". Known values, round trips and rejected forms
 * are covered.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "common/LocalDateText.h"

namespace mirvanel {
namespace {

// 25569 days reach 1970-01-01, and a fraction of .5 is noon.
TEST(LocalDateText, WritesKnownDays) {
  struct Case {
    TDateTime value;
    const char* text;
  } cases[] = {
      {0.0, "1899-12-30 00:00:00"},
      {25569.0, "1970-01-01 00:00:00"},
      {25569.5, "1970-01-01 12:00:00"},
      {39813.0 + 86399.0 / 86400.0, "2008-12-31 23:59:59"},
      {36585.0, "2000-02-29 00:00:00"},
      // 0.4 s before midnight rounds to the same day, 0.6 s to the next
      {39814.0 - 0.4 / 86400.0, "2009-01-01 00:00:00"},
      {39814.0 - 0.6 / 86400.0, "2008-12-31 23:59:59"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatLocalDateTime(c.value), c.text) << c.value;
}

TEST(LocalDateText, ReadsBackWhatItWrites) {
  // 39813.999988425923 is 2008-12-31 23:59:59, one second before midnight.
  for (TDateTime v : {0.0, 25569.25, 39813.999988425923, 46000.0 + 13.0 / 86400.0, 73050.5}) {
    const auto back = ParseLocalDateTime(FormatLocalDateTime(v));
    ASSERT_TRUE(back.has_value()) << v;
    // The text keeps whole seconds, so a round trip may move a value by up to half a second.
    EXPECT_NEAR(*back, v, 0.6 / 86400.0) << v;
  }
  const auto now = LocalNow();
  EXPECT_NEAR(*ParseLocalDateTime(FormatLocalDateTime(now)), now, 0.6 / 86400.0);
}

TEST(LocalDateText, RefusesOtherForms) {
  for (const char* text : {"", "2026-13-01 00:00:00", "2026-02-29 00:00:00", "2026-04-31 10:00:00",
                           "2026-01-01 24:00:00", "2026-01-01 23:60:00", "2026/01/01 10:00:00", "2026-01-01",
                           "2026-01-01T10:00:00", "20260101T10:00:00Z", "2026-1-01 10:00:00", "abcd-ef-gh ij:kl:mn"})
    EXPECT_FALSE(ParseLocalDateTime(text).has_value()) << text;
  // Surrounding spaces are accepted. 2024 is a leap year, so 02-29 is valid there, unlike 2026
  // above.
  EXPECT_TRUE(ParseLocalDateTime(" 2024-02-29 23:59:59 ").has_value());
}

}  // namespace
}  // namespace mirvanel
