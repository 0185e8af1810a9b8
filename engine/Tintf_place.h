// The account's storage post ("place"): one draft post titled with the marker
// "[::PLACE::]" whose body carries tagged values ("<created>...</created>",
// "<lastupload>...</lastupload>", "<notice>...</notice>").
#pragma once

#include <string>
#include <string_view>

namespace mirvanel {

inline constexpr const char* kPlaceMarker = "[::PLACE::]";

class Tintf_place {
public:
  // The text between the first "<name>" and the first "</name>" after it
  // (ignoring case); empty when either is missing.
  static std::string GetValue(std::string_view body, std::string_view name);
  // Stores value under name: replaces what the first "<name>" encloses, or
  // appends the tag pair when the body has none. Refused (false, body
  // unchanged) when the value holds "<name>" or "</name>" itself, which would
  // corrupt the body, and when the body has "<name>" without a closing tag.
  static bool SetValue(std::string& body, std::string_view name, std::string_view value);
};

}  // namespace mirvanel
