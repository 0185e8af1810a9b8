/*
 * Converts between DateTime, Unix seconds and calendar fields. A DateTime counts days from
 * 1899-12-30, with the time of day as its fraction. EncodeDateTime and DecodeDateTime both go
 * through Unix seconds and through the day-count conversions DaysFromCivil and CivilFromDays.
 * NowDateTime reads the local time and builds its value through EncodeDateTime.
 */
#include "common/TimeHelpers.h"

#include <cmath>
#include <ctime>

namespace mirvanel {

namespace {

constexpr double kUnixEpochDays = 25569.0;  // 1970-01-01 counted from 1899-12-30

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Counting years from March puts 29 February at the end of the year. Tracing 1970-01-01 gives
  // era 4 and day of era 135080, and the result is 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  // Inverse of DaysFromCivil: it shifts to a count that starts in March, splits it into 400-year
  // eras of 146097 days, then maps back to months that start in January.
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = int(doy - (153 * mp + 2) / 5 + 1);
  m = int(mp < 10 ? mp + 3 : mp - 9);
  y = int(yoe + era * 400 + (m <= 2));
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

int64_t DateTimeToUnix(DateTime value) {
  // Rounds to the nearest second, so 25570.5 gives 129600.
  return static_cast<int64_t>(std::nearbyint((value - kUnixEpochDays) * 86400.0));
}

DateTime UnixToDateTime(int64_t seconds) { return double(seconds) / 86400.0 + kUnixEpochDays; }

bool EncodeDateTime(int year, int month, int day, int hour, int minute, int second, DateTime& out) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  // 1900 is not a leap year, so 29 February 1900 is rejected; out is left unchanged on any
  // rejection.
  int dim = kDays[month - 1] + (month == 2 && IsLeap(year) ? 1 : 0);
  if (day > dim || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return false;
  int64_t secs = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
  out = UnixToDateTime(secs);
  return true;
}

void DecodeDateTime(DateTime value, int& year, int& month, int& day, int& hour, int& minute, int& second) {
  // To the millisecond first, so a value a hair below a whole second (binary
  // fractions) is that second; then the seconds are cut, not rounded, so
  // 23:59:59.7 stays in its second, its minute and its day.
  const int64_t ms = static_cast<int64_t>(std::nearbyint((value - kUnixEpochDays) * 86400000.0));
  // These divisions round down, not toward zero. ms -1 gives secs -1, days -1 and rest 86399,
  // which is 1969-12-31 23:59:59.
  int64_t secs = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
  int64_t days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
  int64_t rest = secs - days * 86400;
  CivilFromDays(days, year, month, day);
  hour = int(rest / 3600);
  minute = int(rest / 60 % 60);
  second = int(rest % 60);
}

DateTime NowDateTime() {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // Starting at the epoch means a rejected encode still returns a defined value. A leap second 60
  // is clamped to 59 because EncodeDateTime rejects 60.
  DateTime out = kUnixEpochDays;
  EncodeDateTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                 tm.tm_sec > 59 ? 59 : tm.tm_sec, out);
  return out;
}

}  // namespace mirvanel
