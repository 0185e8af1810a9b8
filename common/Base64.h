// Base64 as XML-RPC and HTTP Basic authentication use it (standard alphabet, "=" padding).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace mirvanel {

// Characters of the Base64 text of size bytes, "=" fill included.
constexpr std::int64_t Base64Length(std::int64_t size) { return size / 3 * 4 + (size % 3 ? 4 : 0); }

// Writes the text of length bytes to out, which must hold Base64Length(length)
// characters; returns that count. Lets a caller encode straight into the
// buffer it sends from.
std::size_t Base64EncodeTo(const void* bytes, std::size_t length, char* out);
std::string Base64Encode(std::string_view bytes);
// Skips whitespace and stops at the first "="; false on any other character
// (out then holds what was decoded before it).
bool Base64Decode(std::string_view text, std::string& out);

}  // namespace mirvanel
