// The field scrambler: a 16-bit-key autokey XOR written as upper-case hex. It
// hides seed-file names and part addresses, the first line of index posts,
// saved passwords and scrambled update-list lines, so every copy of the
// program (host, plug-ins, update library) must produce the same bytes.
// It works on bytes; converting text to the exchange code page is the caller's job.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mirvanel {

// The key every caller passes; changing it breaks what other copies wrote.
inline constexpr std::uint16_t kScrambleKey = 0x71E4;

// Each byte as two characters of "0123456789ABCDEF", high half first.
std::string StrToHex(std::string_view bytes);

// Pairs of hex digits (either case) to bytes; an odd last character is
// ignored; any pair that is not two hex digits makes the whole result empty.
std::string HexToStr(std::string_view text);

std::string EncryptStr(std::string_view bytes, std::uint16_t key);

// Bad hex gives an empty result, which callers treat as a missing value.
std::string DecryptStr(std::string_view text, std::uint16_t key);

}  // namespace mirvanel
