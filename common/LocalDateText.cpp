/*
 * Converts between local wall-clock time, held as a day count from 1899-12-30, and the fixed
 * "yyyy-MM-dd HH:mm:ss" text. The two civil helpers work in days since 1970-01-01, and kUnixDay
 * shifts that count onto the 1899 base. LocalNow, FormatLocalDateTime and ParseLocalDateTime all
 * pass through these helpers, so a written value reads back to the same whole second.
 */
#include "common/LocalDateText.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>

namespace mirvanel {

namespace {

// Day number 0 is 1899-12-30; civil-date arithmetic on the proleptic
// Gregorian calendar (days since 1970-01-01 first, then shifted).
constexpr std::int64_t kUnixDay = 25569;

// Counts the year from March so that a leap day falls at the end. Example: 1970-01-01 gives
// y=1969, era=4, yoe=369, doy=306, doe=135080, and the result is 0.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Inverse of DaysFromCivil, so day 0 gives 1970-01-01. It also works for negative counts because
// era is floored.
void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y += m <= 2;
}

bool IsLeap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned DaysInMonth(std::int64_t y, unsigned m) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // m must be 1 to 12 because it indexes kDays directly; ParseLocalDateTime checks the month
  // before calling this.
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

// The caller must keep pos+count within text; the parser checks the length is 19 first. Signs and
// blanks fail, so no value can be negative.
bool ReadDigits(std::string_view text, std::size_t pos, std::size_t count, int& out) {
  out = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    out = out * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

TDateTime LocalNow() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  localtime_r(&ts.tv_sec, &tm);
  const std::int64_t days = DaysFromCivil(tm.tm_year + 1900, static_cast<unsigned>(tm.tm_mon + 1),
                                          static_cast<unsigned>(tm.tm_mday)) + kUnixDay;
  // tv_nsec adds the sub-second fraction that the broken-down tm drops.
  const double seconds = tm.tm_hour * 3600.0 + tm.tm_min * 60.0 + tm.tm_sec + ts.tv_nsec / 1e9;
  return static_cast<double>(days) + seconds / 86400.0;
}

std::string FormatLocalDateTime(TDateTime value) {
  // NaN or infinity prints as day 0, 1899-12-30 00:00:00.
  if (!std::isfinite(value)) value = 0;
  // Whole seconds since day 0, rounded; floor keeps dates before 1899 right.
  const std::int64_t total = std::llround(value * 86400.0);
  std::int64_t days = total / 86400;
  std::int64_t secs = total % 86400;
  // Example: -0.25 rounds to -21600 seconds, which becomes day -1 with 64800 seconds, printed as
  // 1899-12-29 18:00:00.
  if (secs < 0) {
    secs += 86400;
    --days;
  }
  std::int64_t y;
  unsigned m, d;
  CivilFromDays(days - kUnixDay, y, m, d);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u %02d:%02d:%02d", static_cast<long long>(y), m, d,
                static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60), static_cast<int>(secs % 60));
  return buf;
}

std::optional<TDateTime> ParseLocalDateTime(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  // yyyy-MM-dd HH:mm:ss
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' ||
      text[16] != ':')
    return std::nullopt;
  int y, mo, d, h, mi, s;
  if (!ReadDigits(text, 0, 4, y) || !ReadDigits(text, 5, 2, mo) || !ReadDigits(text, 8, 2, d) ||
      !ReadDigits(text, 11, 2, h) || !ReadDigits(text, 14, 2, mi) || !ReadDigits(text, 17, 2, s))
    return std::nullopt;
  // A second of 60 is rejected, as is a month or day outside the calendar.
  if (mo < 1 || mo > 12 || d < 1 || static_cast<unsigned>(d) > DaysInMonth(y, static_cast<unsigned>(mo)) || h > 23 ||
      mi > 59 || s > 59)
    return std::nullopt;
  const std::int64_t days = DaysFromCivil(y, static_cast<unsigned>(mo), static_cast<unsigned>(d)) + kUnixDay;
  return static_cast<double>(days) + (h * 3600 + mi * 60 + s) / 86400.0;
}

}  // namespace mirvanel
