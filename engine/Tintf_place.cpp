#include "engine/Tintf_place.h"

#include <algorithm>
#include <cctype>

namespace mirvanel {

namespace {

std::size_t FindNoCase(std::string_view s, std::string_view what, std::size_t from = 0) {
  auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
  if (from > s.size()) return std::string_view::npos;
  auto it = std::search(s.begin() + static_cast<std::ptrdiff_t>(from), s.end(), what.begin(), what.end(),
                        [&](char a, char b) { return lower(a) == lower(b); });
  return it == s.end() ? std::string_view::npos : static_cast<std::size_t>(it - s.begin());
}

std::string Marker(std::string_view lead, std::string_view name) {
  std::string m;
  m.reserve(lead.size() + name.size() + 1);
  m.append(lead).append(name).push_back('>');
  return m;
}
std::string Open(std::string_view name) { return Marker("<", name); }
std::string Close(std::string_view name) { return Marker("</", name); }

}  // namespace

std::string Tintf_place::GetValue(std::string_view body, std::string_view name) {
  const std::string open = Open(name);
  const std::size_t a = FindNoCase(body, open);
  if (a == std::string_view::npos) return {};
  const std::size_t from = a + open.size();
  const std::size_t b = FindNoCase(body, Close(name), from);
  if (b == std::string_view::npos) return {};
  return std::string(body.substr(from, b - from));
}

bool Tintf_place::SetValue(std::string& body, std::string_view name, std::string_view value) {
  const std::string open = Open(name);
  const std::string close = Close(name);
  if (value.find(open) != std::string_view::npos || value.find(close) != std::string_view::npos) return false;
  const std::size_t a = body.find(open);
  if (a == std::string::npos) {
    body += open;
    body.append(value);
    body += close;
    return true;
  }
  const std::size_t from = a + open.size();
  // The closing tag that belongs to this opening one: a stray "</name>"
  // before it must not make the value swallow the body between them.
  const std::size_t b = body.find(close, from);
  if (b == std::string::npos) return false;
  body.replace(from, b - from, value);
  return true;
}

}  // namespace mirvanel
