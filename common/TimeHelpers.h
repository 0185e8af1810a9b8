// The program's date-time: days since 1899-12-30 as a double, in local
// wall-clock time. Seed files, plug-in records and the catalogue keep it this
// way, so conversions are plain arithmetic and never apply a time zone.
#pragma once

#include <cstdint>

namespace mirvanel {

using DateTime = double;

// (value - 25569) * 86400, rounded to the nearest second (halves to even).
int64_t DateTimeToUnix(DateTime value);
DateTime UnixToDateTime(int64_t seconds);

// From and to calendar fields; false when a field is out of range.
bool EncodeDateTime(int year, int month, int day, int hour, int minute, int second, DateTime& out);
void DecodeDateTime(DateTime value, int& year, int& month, int& day, int& hour, int& minute, int& second);

// The local wall clock now, to the second.
DateTime NowDateTime();

}  // namespace mirvanel
