// The one text form of a local date and time that the program writes into
// blog posts and reads back: "yyyy-MM-dd HH:mm:ss" (24-hour clock, local wall
// time). Index posts, the storage notice and the upload mark all carry it, so
// whatever one copy of the program writes another reads, whatever its locale.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/PluginRecords.h"

namespace mirvanel {

// Now, in local wall-clock time, as days since 1899-12-30.
TDateTime LocalNow();

// "yyyy-MM-dd HH:mm:ss"; seconds are rounded to the nearest whole second.
std::string FormatLocalDateTime(TDateTime value);

// Reads exactly the form above (blanks around it are ignored); nothing for
// any other text or an impossible date such as 2026-02-30.
std::optional<TDateTime> ParseLocalDateTime(std::string_view text);

}  // namespace mirvanel
