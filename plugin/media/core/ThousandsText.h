// "#,###0": digits grouped by three with commas, whatever the locale.
#pragma once

#include <cstdint>
#include <string>

namespace mirvanel::fennimo {

std::string ThousandsText(std::int64_t value);

}  // namespace mirvanel::fennimo
