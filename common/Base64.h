// Base64 as XML-RPC and HTTP Basic authentication use it (standard alphabet, "=" padding).
#pragma once

#include <string>
#include <string_view>

namespace mirvanel {

std::string Base64Encode(std::string_view bytes);
// Skips whitespace and stops at the first "="; false on any other character.
bool Base64Decode(std::string_view text, std::string& out);

}  // namespace mirvanel
