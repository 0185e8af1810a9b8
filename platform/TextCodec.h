// UTF-8 inside, code page 949 only where bytes are exchanged with other copies
// of the program (seed files, scrambled names in index posts, update lists).
#pragma once

#include <string>
#include <string_view>

namespace mirvanel {

bool IsValidUtf8(std::string_view bytes);

// Appends the UTF-8 form of one code point (at most U+10FFFF).
void AppendUtf8(std::string& out, char32_t codePoint);

// Converts UTF-8 to code page 949; false (and out untouched) when any character
// has no code page 949 form or the input is not valid UTF-8.
bool Utf8ToCp949(std::string_view utf8, std::string& out);

// Converts code page 949 to UTF-8; bytes that are not valid code page 949
// become U+FFFD. Never fails.
std::string Cp949ToUtf8(std::string_view bytes);

// The write rule: code page 949 when the text converts without loss and the
// bytes are not also valid UTF-8, else UTF-8; so what is written reads back
// as written.
std::string ToExchangeText(std::string_view utf8);

// The read rule: UTF-8 when the bytes are valid UTF-8, else code page 949.
std::string FromExchangeText(std::string_view bytes);

}  // namespace mirvanel
