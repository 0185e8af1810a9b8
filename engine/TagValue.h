// Small tagged values kept inside one text column: "<name>value</name>".
#pragma once

#include <string>
#include <string_view>

namespace mirvanel {

// The text between "<tag>" and the next "</tag>" (both found ignoring case);
// the default when either is missing or nothing lies between them.
std::string GetTagValue(std::string_view text, std::string_view tag, std::string_view defaultValue);

// Replaces what the first "<tag>" (exact case) encloses, keeping everything
// else; appends the tag when the text has none. A text holding "<tag>"
// without a closing "</tag>" after it is returned unchanged.
std::string SetTagValue(std::string_view text, std::string_view tag, std::string_view value);

}  // namespace mirvanel
