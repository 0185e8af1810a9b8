/*
 * Reads client date strings into Unix seconds and renders them back in the blog's fixed zone;
 * BlogLocalDate builds on SentDateUnix.
 */
#include "tools/testblog/BlogClock.h"

#include <cstdio>

#include "common/TimeHelpers.h"

namespace mirvanel::testblog {

bool SentDateUnix(const std::string& sent, int64_t& seconds) {
  int fields[6] = {};
  // The year takes four digits and each later field exactly two, all contiguous, so a one-digit
  // month fails.
  const int widths[6] = {4, 2, 2, 2, 2, 2};
  std::size_t at = 0;
  for (int f = 0; f < 6; ++f) {
    // Any run of the listed separators, or none, may precede a field; text after the seconds, such
    // as a "Z", is never checked here.
    while (at < sent.size() && (sent[at] < '0' || sent[at] > '9')) {
      // Only the separators of the form may stand between the numbers.
      const char c = sent[at];
      if (c != '-' && c != ':' && c != 'T' && c != 't' && c != ' ') return false;
      ++at;
    }
    for (int w = 0; w < widths[f]; ++w, ++at) {
      if (at >= sent.size() || sent[at] < '0' || sent[at] > '9') return false;
      fields[f] = fields[f] * 10 + (sent[at] - '0');
    }
  }
  DateTime d = 0;
  if (!EncodeDateTime(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5], d)) return false;
  seconds = DateTimeToUnix(d);
  // Fractional seconds are skipped, not rounded.
  if (at < sent.size() && sent[at] == '.')
    for (++at; at < sent.size() && sent[at] >= '0' && sent[at] <= '9';) ++at;
  if (at < sent.size() && (sent[at] == '+' || sent[at] == '-')) {
    const int sign = sent[at] == '+' ? 1 : -1;
    int digits[4] = {}, n = 0;
    for (++at; at < sent.size() && n < 4; ++at) {
      if (sent[at] == ':') continue;
      if (sent[at] < '0' || sent[at] > '9') break;
      digits[n++] = sent[at] - '0';
    }
    // Only a two- or four-digit offset is applied, and it is subtracted to reach UTC: "+09:00"
    // gives four digits and removes 9*3600 = 32400 seconds, while "+9" changes nothing.
    if (n == 2 || n == 4) seconds -= sign * ((digits[0] * 10 + digits[1]) * 3600 + (digits[2] * 10 + digits[3]) * 60);
  }
  return true;
}

std::string BlogLocalDate(const std::string& sent) {
  int64_t seconds = 0;
  if (!SentDateUnix(sent, seconds)) return sent;
  int y, mo, d, h, mi, s;
  // The UTC moment is shifted by kBlogZoneHours, 32400 seconds, before it is broken into fields.
  DecodeDateTime(UnixToDateTime(seconds + kBlogZoneHours * 3600), y, mo, d, h, mi, s);
  char text[32];
  std::snprintf(text, sizeof text, "%04d%02d%02dT%02d:%02d:%02d", y, mo, d, h, mi, s);
  return text;
}

}  // namespace mirvanel::testblog
