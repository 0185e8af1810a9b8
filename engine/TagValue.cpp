/*
 * Reads and writes "<tag>value</tag>" pairs inside one text. GetTagValue finds both markers
 * ignoring case and returns what lies between them. SetTagValue finds them in exact case and
 * rebuilds the text around the new value. Both build their markers through Marker.
 */
#include "engine/TagValue.h"

#include <algorithm>
#include <cctype>

namespace mirvanel {
namespace {

// Returns npos when from lies past the end, so a caller may pass a position just after an earlier
// match. Example: text "<A>x</a>", what "</a>", from 3 gives 4.
size_t FindIgnoringCase(std::string_view text, std::string_view what, size_t from) {
  if (from > text.size()) return std::string_view::npos;
  auto eq = [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  };
  auto it = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), what.begin(), what.end(), eq);
  return it == text.end() ? std::string_view::npos : static_cast<size_t>(it - text.begin());
}

std::string Marker(std::string_view before, std::string_view tag) {
  std::string m(before);
  m.append(tag);
  m += '>';
  return m;
}
std::string Opening(std::string_view tag) { return Marker("<", tag); }
std::string Closing(std::string_view tag) { return Marker("</", tag); }

}  // namespace

// Example: text "<T>ab</t>", tag "t": the opening marker is at 0, start becomes 3, "</t>" is found
// at 5, and "ab" is returned. "<t></t>" has end equal to start and gives the default.
std::string GetTagValue(std::string_view text, std::string_view tag, std::string_view defaultValue) {
  std::string open = Opening(tag), close = Closing(tag);
  size_t start = FindIgnoringCase(text, open, 0);
  if (start != std::string_view::npos) {
    start += open.size();
    size_t end = FindIgnoringCase(text, close, start);
    if (end != std::string_view::npos && end > start) return std::string(text.substr(start, end - start));
  }
  return std::string(defaultValue);
}

// Example: "x<t>old</t>y" with value "new" gives "x<t>new</t>y"; a text without "<t>" gets
// "<t>new</t>" appended at its end.
std::string SetTagValue(std::string_view text, std::string_view tag, std::string_view value) {
  std::string open = Opening(tag), close = Closing(tag);
  size_t start = text.find(open);
  if (start == std::string_view::npos) return std::string(text) + open + std::string(value) + close;
  start += open.size();
  // The closing marker is looked for after the opening one: one standing
  // before it would otherwise copy the text between them a second time.
  size_t end = text.find(close, start);
  if (end == std::string_view::npos) return std::string(text);
  return std::string(text.substr(0, start)) + std::string(value) + std::string(text.substr(end));
}

}  // namespace mirvanel
