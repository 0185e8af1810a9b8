#include <gtest/gtest.h>

#include "common/TimeHelpers.h"

namespace mirvanel {
namespace {

TEST(TimeHelpers, UnixConversionIsPlainArithmetic) {
  EXPECT_EQ(DateTimeToUnix(25569.0), 0);
  EXPECT_DOUBLE_EQ(UnixToDateTime(0), 25569.0);
  // No time zone applied: 2008-12-31 23:59:59 wall clock is that many seconds, whatever TZ says.
  DateTime dt = 0;
  ASSERT_TRUE(EncodeDateTime(2008, 12, 31, 23, 59, 59, dt));
  EXPECT_EQ(DateTimeToUnix(dt), 1230767999);
  // Past 2038: 64-bit seconds both ways.
  ASSERT_TRUE(EncodeDateTime(2100, 1, 1, 0, 0, 0, dt));
  EXPECT_EQ(DateTimeToUnix(dt), 4102444800LL);
  EXPECT_EQ(DateTimeToUnix(UnixToDateTime(4102444800LL)), 4102444800LL);
  // Fractions of a second round to the nearest one.
  EXPECT_EQ(DateTimeToUnix(25569.0 + 0.4 / 86400.0), 0);
  EXPECT_EQ(DateTimeToUnix(25569.0 + 0.6 / 86400.0), 1);
  EXPECT_EQ(DateTimeToUnix(25569.0 - 0.6 / 86400.0), -1);
}

TEST(TimeHelpers, EncodeDecodeRoundTripAndRejectsBadFields) {
  DateTime dt = 0;
  ASSERT_TRUE(EncodeDateTime(2024, 2, 29, 7, 8, 9, dt));
  int y, m, d, h, n, s;
  DecodeDateTime(dt, y, m, d, h, n, s);
  EXPECT_EQ((std::vector<int>{y, m, d, h, n, s}), (std::vector<int>{2024, 2, 29, 7, 8, 9}));
  EXPECT_FALSE(EncodeDateTime(2023, 2, 29, 0, 0, 0, dt));
  EXPECT_FALSE(EncodeDateTime(2023, 13, 1, 0, 0, 0, dt));
  EXPECT_FALSE(EncodeDateTime(2023, 1, 1, 24, 0, 0, dt));
  ASSERT_TRUE(EncodeDateTime(1899, 12, 30, 0, 0, 0, dt));
  EXPECT_DOUBLE_EQ(dt, 0.0);
  ASSERT_TRUE(EncodeDateTime(1899, 12, 29, 12, 0, 0, dt));  // before the epoch day
  DecodeDateTime(dt, y, m, d, h, n, s);
  EXPECT_EQ((std::vector<int>{y, m, d, h}), (std::vector<int>{1899, 12, 29, 12}));
}

}  // namespace
}  // namespace mirvanel
