// The blog's clock: a server set to Korean time, as most blogs the program
// meets are. A date a client sends without a zone is taken as UTC, and dates
// are answered in the blog's own zone, nine hours ahead.
#pragma once

#include <cstdint>
#include <string>

namespace mirvanel::testblog {

constexpr int kBlogZoneHours = 9;

// The moment of a sent "yyyymmddThh:nn:ss" (or "yyyy-mm-ddThh:nn:ss"; a "Z"
// or a "+hh:mm"/"-hh:mm" offset is applied) as Unix seconds. False when the
// text holds no such date.
bool SentDateUnix(const std::string& sent, int64_t& seconds);

// The sent date as the blog answers it: its own local time,
// "yyyymmddThh:nn:ss" without a zone. Unreadable text is answered as it came.
std::string BlogLocalDate(const std::string& sent);

}  // namespace mirvanel::testblog
