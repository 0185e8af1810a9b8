/*
 * Implements the shared string, URL and formatting helpers over byte strings, with every case
 * comparison and case change done in ASCII only through Lower and Upper. FindNoCase is the base
 * for the case-blind search, split and replace helpers. CharStarts gives the character positions
 * where the Wide shorteners cut, and FormatOneDecimal serves FormatFileSize. The only state kept
 * between calls is the per-thread generator behind RandomChar.
 */
#include "common/TextHelpers.h"

#include <cmath>
#include <cstdio>
#include <random>

namespace mirvanel {

namespace {

// Only A-Z and a-z change; the bytes of UTF-8 characters pass through as they are.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// Returns -1 for a non-hex character, and every caller tests for that before using the digit.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Byte offsets of each UTF-8 character start; a stray byte counts as one character.
std::vector<size_t> CharStarts(std::string_view s) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < s.size();) {
    starts.push_back(i);
    unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte sets the expected length: 110xxxxx means two, 1110xxxx three, 11110xxx four. A
    // lone continuation byte or an invalid lead counts as one.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
    size_t j = 1;
    while (j < len && i + j < s.size() && (static_cast<unsigned char>(s[i + j]) & 0xC0) == 0x80) ++j;
    // The inner loop stops at the first byte that is not a continuation, so a cut-short character
    // ends early and the next byte starts a new one: C3 41 gives starts 0 and 1.
    i += j;
  }
  return starts;
}

// Delphi's "##.#" mask: at most one decimal, no trailing zero, "." always.
// A tie rounds away from zero as the mask does (1.25 gives "1.3"), where
// printf would round it to even.
std::string FormatOneDecimal(double v) {
  // Example: 2.96 gives 29.6, which rounds to 30, so the result is just "3"; 1.04 gives 10.4, then
  // 10, so the result is "1".
  const int64_t tenths = static_cast<int64_t>(std::round(v * 10.0));
  std::string s = std::to_string(tenths / 10);
  if (tenths % 10 != 0) {
    s += '.';
    s += char('0' + tenths % 10);
  }
  return s;
}

}  // namespace

std::string LowerCase(std::string_view text) {
  std::string r(text);
  for (char& c : r) c = Lower(c);
  return r;
}

std::string UpperCase(std::string_view text) {
  std::string r(text);
  for (char& c : r) c = Upper(c);
  return r;
}

std::string Trim(std::string_view text) {
  // Every byte up to and including a blank counts as space, control characters too; the bytes of
  // UTF-8 characters are all 0x80 or above, so they are never trimmed.
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  return std::string(text.substr(b, e - b));
}

size_t FindNoCase(std::string_view haystack, std::string_view needle, size_t start) {
  // An empty needle matches at start itself, as long as start is within the text.
  if (needle.empty()) return start <= haystack.size() ? start : std::string_view::npos;
  if (needle.size() > haystack.size()) return std::string_view::npos;
  // Only positions where the whole needle still fits are tried, so i + j never passes the end.
  for (size_t i = start; i + needle.size() <= haystack.size(); ++i) {
    size_t j = 0;
    while (j < needle.size() && Lower(haystack[i + j]) == Lower(needle[j])) ++j;
    if (j == needle.size()) return i;
  }
  return std::string_view::npos;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to, bool ignoreCase) {
  // An empty from would match everywhere without moving forward, so the text comes back unchanged.
  if (from.empty()) return std::string(text);
  std::string out;
  size_t pos = 0;
  for (;;) {
    size_t hit = ignoreCase ? FindNoCase(text, from, pos) : text.find(from, pos);
    if (hit == std::string_view::npos) break;
    out.append(text.substr(pos, hit - pos));
    out.append(to);
    // The search resumes after the matched text. With from "a" and to "aa", "aXa" becomes "aaXaa",
    // and the inserted letters are never matched again.
    pos = hit + from.size();
  }
  out.append(text.substr(pos));
  return out;
}

void GetParamValue(std::string_view text, std::string_view name, std::string& value) {
  std::string key = std::string(name) + "=";
  // This is a plain find, so the name is matched with its case, and the first occurrence wins.
  size_t at = text.find(key);
  if (at == std::string_view::npos) return;
  std::string_view rest = text.substr(at + key.size());
  // Without a following "&", the value runs to the end of the text; "id=5&x=1" gives "5".
  value = std::string(rest.substr(0, rest.find('&')));
}

void GetLocationHeader(std::string_view headers, std::string& location) {
  location.clear();
  // The search runs in a lower-cased copy of the same length, so its offsets index headers
  // directly and the value keeps its own case.
  std::string lower = LowerCase(headers);
  size_t at = lower.find("location:");
  if (at == std::string::npos) return;
  // Nine is the length of "location:".
  size_t start = at + 9;
  size_t cr = headers.find('\r', start);
  if (cr == std::string_view::npos) return;
  location = Trim(headers.substr(start, cr - start));
}

void GetBetween(std::string_view text, std::string_view startMark, std::string_view endMark, std::string& result) {
  result.clear();
  size_t a = FindNoCase(text, startMark);
  if (a == std::string_view::npos) return;
  std::string_view rest = text.substr(a + startMark.size());
  size_t b = FindNoCase(rest, endMark);
  if (b == std::string_view::npos) return;
  result = std::string(rest.substr(0, b));
}

void URLEncode(std::string_view text, bool plusForBlank, std::string& result) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // In the worst case every byte becomes three characters.
  out.reserve(text.size() * 3);
  for (char ch : text) {
    unsigned char c = static_cast<unsigned char>(ch);
    // Only ASCII letters and digits stay; "-", "." and "_" are escaped too. Each UTF-8 byte is
    // escaped on its own, so "é" gives "%C3%A9".
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      out += ch;
    } else if (c == ' ' && plusForBlank) {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  result = std::move(out);
}

void URLDecode(std::string_view text, std::string& result) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
      out += char(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += c;  // also a "%" without two hex digits: kept, so no NUL byte cuts a path
    }
  }
  result = std::move(out);
}

int64_t HexToInt64(std::string_view textIn) {
  std::string text = UpperCase(textIn);
  // Example: "1fh" is upper-cased to "1FH", the H is dropped, and the result is 31.
  if (!text.empty() && text.back() == 'H') text.pop_back();
  uint64_t v = 0;
  for (char c : text) {
    int d = HexValue(c);
    // One bad character makes the whole result 0, not the value read so far.
    if (d < 0) return 0;
    v = v * 16 + uint64_t(d);
  }
  return static_cast<int64_t>(v);
}

void SplitString(std::string_view text, std::vector<std::string>& list, char delimiter) {
  size_t start = 0;
  for (;;) {
    size_t at = text.find(delimiter, start);
    if (at == std::string_view::npos) break;
    // Empty pieces between neighbouring delimiters are kept: "a,,b," appends "a", "" and "b". The
    // list is appended to and never cleared.
    list.emplace_back(text.substr(start, at - start));
    start = at + 1;
  }
  // A trailing empty piece is dropped, so empty text appends nothing.
  if (start < text.size()) list.emplace_back(text.substr(start));
}

void SplitStringByText(std::string_view text, std::vector<std::string>& list, std::string_view delimiter) {
  if (delimiter.empty()) {
    // An empty delimiter never splits; the whole text becomes one piece.
    if (!text.empty()) list.emplace_back(text);
    return;
  }
  size_t start = 0;
  for (;;) {
    size_t at = FindNoCase(text, delimiter, start);
    if (at == std::string_view::npos) break;
    list.emplace_back(text.substr(start, at - start));
    start = at + delimiter.size();
  }
  if (start < text.size()) list.emplace_back(text.substr(start));
}

void GetLastURLPart(std::string_view text, std::string& result) {
  // Example: "page?id=42" gives "42", and "a/b/" gives empty text.
  size_t at = text.find_last_of("/=&");
  if (at == std::string_view::npos) return;
  result = std::string(text.substr(at + 1));
}

void HTMLSpecialChars(std::string_view text, std::string& result) {
  // One pass gives what the ordered replacements give with "&" first: no
  // entity produced here is touched again.
  std::string out;
  // The extra quarter is room for entities, which are longer than the byte they replace; the
  // string still grows as needed.
  out.reserve(text.size() + text.size() / 4);
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      case '%': out += "&#37;"; break;
      case '(': out += "&#40;"; break;
      case ')': out += "&#41;"; break;
      case '+': out += "&#43;"; break;
      case '-': out += "&#45;"; break;
      default: out += c;
    }
  }
  result = std::move(out);
}

void GetURLHost(std::string_view url, std::string& host) {
  std::string lower = LowerCase(url);
  size_t at = lower.find("://");
  if (at == std::string::npos) return;
  // The host ends at the first "/" or at the end of the text. Credentials and a port stay in it,
  // and IsValidHostName strips them itself.
  std::string rest = lower.substr(at + 3);
  host = rest.substr(0, rest.find('/'));
}

void GetURLRoot(std::string_view url, std::string& root) {
  std::string lower = LowerCase(url);
  size_t at = lower.find("://");
  if (at == std::string::npos) return;
  std::string host;
  GetURLHost(url, host);
  root = lower.substr(0, at) + "://" + host;
}

void GetURLFolder(std::string_view url, std::string& folder) {
  size_t at = url.rfind('/');
  folder = at == std::string_view::npos ? std::string() : std::string(url.substr(0, at + 1));
}

void GetBaseURL(std::string_view url, std::string& base) {
  std::string s(url);
  size_t q = s.find('?');
  if (q != std::string::npos) s.resize(q + 1);
  s = LowerCase(s);
  size_t slash = s.rfind('/');
  if (slash == std::string::npos) return;
  // Only a URL without a query can end in "/" here, since otherwise the kept "?" is last; such a
  // URL is its own base.
  if (s.back() == '/') {
    base = s;
    return;
  }
  std::string cut = s.substr(0, slash + 1);
  // "https://" joins the three bare roots so that "https://host" is not cut to its scheme.
  if (cut == "http://" || cut == "file:///" || cut == "ftp://" || cut == "https://")
    base = s + "/";
  else
    base = cut;
}

bool IsValidHostName(std::string_view url) {
  std::string authority;
  GetURLHost(url, authority);
  // The host alone is checked: credentials and a numeric port may stand beside it.
  std::string_view host = authority;
  // The last "@" ends any credentials, so "user@host:8080" leaves "host:8080".
  const size_t at = host.rfind('@');
  if (at != std::string_view::npos) host.remove_prefix(at + 1);
  const size_t colon = host.find(':');
  if (colon != std::string_view::npos) {
    // Every character after the colon must be a digit.
    for (char c : host.substr(colon + 1))
      if (c < '0' || c > '9') return false;
    host = host.substr(0, colon);
  }
  // A URL without "://" leaves authority empty and fails here.
  if (host.empty()) return false;
  // GetURLHost has already lower-cased the text, so only lower-case letters need checking.
  for (char c : host)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-')) return false;
  return true;
}

void RemoveInvalidFileChars(std::string_view name, std::string& result) {
  std::string out;
  // Each byte found in the set is dropped; all others, UTF-8 bytes included, are kept in order.
  for (char c : name)
    if (std::string_view("\\/:*?\"<>|").find(c) == std::string_view::npos) out += c;
  result = std::move(out);
}

void RandomChar(int count, std::string& result) {
  // Seeded once per thread from random_device, so threads neither share nor lock a generator.
  thread_local std::mt19937 gen{std::random_device{}()};
  std::uniform_int_distribution<int> dist(0, 24);
  std::string out;
  // A count of zero or less gives empty text.
  for (int i = 0; i < count; ++i) out += char('a' + dist(gen));
  result = std::move(out);
}

void TruncateWide(std::string_view utf8, int n, std::string& result) {
  std::vector<size_t> starts = CharStarts(utf8);
  if (n < 0) n = 0;
  // Text of n characters or fewer comes back whole, without "...".
  if (static_cast<size_t>(n) >= starts.size()) {
    result = std::string(utf8);
    return;
  }
  // starts[n] is the byte offset of character n, so "abcdef" with n 3 gives "abc...".
  result = std::string(utf8.substr(0, starts[n])) + "...";
}

void ShortenMiddleWide(std::string_view utf8, int n, std::string& result) {
  std::vector<size_t> starts = CharStarts(utf8);
  if (n < 0) n = 0;
  if (static_cast<size_t>(n) >= starts.size()) {
    result = std::string(utf8);
    return;
  }
  size_t h = static_cast<size_t>(n / 2);
  // Example: n 6 on ten characters gives h 3 and tail 5, so the result is the first three
  // characters, "..." and the last five. min keeps tail within short text.
  size_t tail = std::min(starts.size(), h + 2);
  result = std::string(utf8.substr(0, starts[h])) + "..." + std::string(utf8.substr(starts[starts.size() - tail]));
}

void FormatFileSize(int64_t size, std::string& result) {
  constexpr int64_t kG = 1073741824, kM = 1048576, kK = 1024;
  // The thresholds use ">", so exactly 1024 bytes prints "1024 b", while 1536 prints "1.5 Kb".
  if (size > kG) {
    result = FormatOneDecimal(double(size) / double(kG)) + " G";
  } else if (size > kM) {
    result = FormatOneDecimal(double(size) / double(kM)) + " M";
  } else if (size > kK) {
    result = FormatOneDecimal(double(size) / double(kK)) + " Kb";
  } else {
    result = std::to_string(size) + " b";
  }
}

void FormatDuration(int seconds, std::string& result) {
  std::string out;
  // Example: 3725 seconds gives 1시간, leaves 125 for 2분, and ends with 5초. Exactly 3600 is not
  // above the threshold, so it gives "60분 0초".
  if (seconds > 3600) {
    out += std::to_string(seconds / 3600) + "시간 ";
    seconds %= 3600;
  }
  if (seconds > 60) {
    out += std::to_string(seconds / 60) + "분 ";
    seconds %= 60;
  }
  out += std::to_string(seconds) + "초";
  result = std::move(out);
}

}  // namespace mirvanel
