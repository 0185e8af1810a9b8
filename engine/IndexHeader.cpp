/*
 * Pulls the scrambled header out of an index post's body and parses it. IndexHeaderBytes finds the
 * text between the value marks and unscrambles it, and IsIndexHeader checks for the marker at its
 * start. ParseIndexHeader drops the marker, reads the size and the part count as dash-ended
 * numbers, and takes everything after the second dash as the name.
 */
#include "engine/IndexHeader.h"

#include <cctype>
#include <charconv>

#include "common/FieldScrambler.h"
#include "platform/TextCodec.h"

namespace mirvanel {
namespace {

constexpr std::string_view kMarker = "[::FILES::]";

size_t FindNoCase(std::string_view text, std::string_view what, size_t from = 0) {
  if (what.empty() || text.size() < what.size()) return std::string_view::npos;
  // Case folding is ASCII only; a from past the last possible start skips the loop and gives npos.
  for (size_t i = from; i + what.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < what.size() && std::tolower(static_cast<unsigned char>(text[i + k])) ==
                                  std::tolower(static_cast<unsigned char>(what[k])))
      ++k;
    if (k == what.size()) return i;
  }
  return std::string_view::npos;
}

std::string_view Trim(std::string_view s) {
  // Blanks and control characters, as the original's Trim.
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  return s;
}

std::int64_t ToInt64(std::string_view s) {
  s = Trim(s);
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // Leftover text, a leading "+" or an out-of-range number gives 0, so " 12x" reads as 0.
  if (ec != std::errc() || end != s.data() + s.size()) return 0;
  return value;
}

// Takes the number before the next "-" and drops through that "-".
std::int64_t TakeNumber(std::string_view& rest) {
  size_t dash = rest.find('-');
  // With no dash left the rest is emptied, so a header with fewer than two dashes also ends with
  // an empty name.
  if (dash == std::string_view::npos) {
    rest = {};
    return 0;
  }
  std::int64_t n = ToInt64(rest.substr(0, dash));
  rest.remove_prefix(dash + 1);
  return n;
}

}  // namespace

std::string IndexHeaderBytes(std::string_view description) {
  size_t start = FindNoCase(description, "<value>");
  if (start == std::string_view::npos) return {};
  start += 7;
  size_t end = FindNoCase(description, "</value>", start);
  if (end == std::string_view::npos) return {};
  return DecryptStr(description.substr(start, end - start), kScrambleKey);
}

bool IsIndexHeader(std::string_view headerBytes) { return headerBytes.substr(0, kMarker.size()) == kMarker; }

IndexHeader ParseIndexHeader(std::string_view headerBytes, bool removeAll) {
  std::string text(headerBytes);
  size_t pos = FindNoCase(text, kMarker);
  while (pos != std::string::npos) {
    text.erase(pos, kMarker.size());
    if (!removeAll) break;
    pos = FindNoCase(text, kMarker, pos);
  }
  std::string_view rest = Trim(text);
  IndexHeader header;
  header.size = TakeNumber(rest);
  header.parts = TakeNumber(rest);
  // Dashes inside the name stay, since only two numbers come off the front: "10-2-a-b" gives size
  // 10, parts 2 and name "a-b".
  header.name = FromExchangeText(rest);
  return header;
}

}  // namespace mirvanel
