#include "engine/PartAddresses.h"

#include "common/TextHelpers.h"
#include "platform/TextCodec.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace mirvanel {

namespace {

char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

std::string LowerText(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Lower(c);
  return out;
}

// The text between the first start mark and the first end mark after it
// (both ignoring case); empty when either is missing.
std::string Between(std::string_view text, std::string_view start, std::string_view end) {
  const std::size_t a = FindNoCase(text, start);
  if (a == std::string_view::npos) return {};
  const std::size_t from = a + start.size();
  const std::size_t b = FindNoCase(text, end, from);
  if (b == std::string_view::npos) return {};
  return std::string(text.substr(from, b - from));
}

// Standard Base64; blanks and line breaks are skipped, anything else that is
// not of the alphabet fails the whole text.
bool DecodeBase64(std::string_view text, std::string& out) {
  out.clear();
  std::uint32_t acc = 0;
  int bits = 0;
  std::size_t pad = 0;
  for (char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z')
      v = c - 'A';
    else if (c >= 'a' && c <= 'z')
      v = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      v = c - '0' + 52;
    else if (c == '+')
      v = 62;
    else if (c == '/')
      v = 63;
    else if (c == '=') {
      ++pad;
      continue;
    } else if (c == ' ' || c == '\r' || c == '\n' || c == '\t')
      continue;
    else
      return false;
    if (pad) return false;  // data after the fill
    acc = (acc << 6) | static_cast<std::uint32_t>(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  return pad <= 2;
}

// "scheme://" or npos.
std::size_t SchemeEnd(std::string_view url) {
  const std::size_t p = url.find("://");
  return p == std::string_view::npos ? p : p + 3;
}

// The authority of an address: the text after "://" up to the next "/", "?" or "#".
std::string_view Authority(std::string_view url) {
  const std::size_t start = SchemeEnd(url);
  if (start == std::string_view::npos) return {};
  const std::size_t end = url.find_first_of("/?#", start);
  return url.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

// scheme://authority, lower-cased.
std::string Root(std::string_view url) {
  const std::size_t start = SchemeEnd(url);
  if (start == std::string_view::npos) return {};
  return LowerText(url.substr(0, start)) + LowerText(Authority(url));
}

// The address up to and including its last "/" of the path (the query does
// not count); the root plus "/" when the path has none.
std::string Folder(std::string_view url) {
  const std::size_t start = SchemeEnd(url);
  std::string_view path = url;
  const std::size_t q = url.find_first_of("?#", start == std::string_view::npos ? 0 : start);
  if (q != std::string_view::npos) path = url.substr(0, q);
  const std::size_t slash = path.rfind('/');
  if (start != std::string_view::npos && (slash == std::string_view::npos || slash < start))
    return std::string(path) + "/";
  if (slash == std::string_view::npos) return {};
  return std::string(path.substr(0, slash + 1));
}

// "scheme:" before any "/", "?" or "#": an address that names its own scheme.
bool HasScheme(std::string_view address) {
  const std::size_t colon = address.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  if (!std::isalpha(static_cast<unsigned char>(address[0]))) return false;
  return std::all_of(address.begin(), address.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
  });
}

}  // namespace

bool IsFetchableAddress(std::string_view url) {
  return (StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://")) && IsValidHostName(url);
}

std::string ResolveAddress(const std::string& base, const std::string& address) {
  if (HasScheme(address)) return address;
  if (address.rfind("//", 0) == 0) {
    const std::size_t colon = base.find(':');
    return LowerText(std::string_view(base).substr(0, colon == std::string::npos ? 0 : colon + 1)) + address;
  }
  if (address.rfind("/", 0) == 0) return Root(base) + address;
  if (address.rfind("?", 0) == 0) {
    const std::size_t q = base.find_first_of("?#");
    return base.substr(0, q) + address;
  }
  return Folder(base) + address;
}

bool ReadFileLinkList(std::string_view body, std::vector<std::string>& list) {
  list.clear();
  const std::string links = Between(body, "<filelink>", "</filelink>");
  if (links.empty()) return false;
  std::vector<std::string> pieces;
  std::size_t from = 0;
  while (true) {
    const std::size_t bar = links.find('|', from);
    if (bar == std::string::npos) {
      if (from < links.size()) pieces.push_back(links.substr(from));  // an empty last piece is dropped
      break;
    }
    pieces.push_back(links.substr(from, bar - from));
    from = bar + 1;
  }
  if (pieces.empty()) return false;
  for (const auto& piece : pieces) {
    std::string address;
    // Only http(s) addresses with a plain host: a list that names anything
    // else (a local file, another scheme) is not trusted at all.
    if (!DecodeBase64(Trim(piece), address) || !IsFetchableAddress(address)) {
      list.clear();
      return false;
    }
    list.push_back(std::move(address));
  }
  return true;
}

void CollectAttachmentNames(std::string body, std::vector<std::string>& list) {
  static constexpr std::string_view kStart = "##_1C|";
  while (true) {
    const std::size_t p = body.find(kStart);
    if (p == std::string::npos) break;
    const std::size_t from = p + kStart.size();
    const std::size_t end = body.find("||_##", from);
    list.push_back(end == std::string::npos ? std::string() : body.substr(from, end - from));
    body.erase(0, from);
  }
}

std::string ResolvePartAddresses(std::string_view page, const std::string& pageAddress,
                                 std::vector<std::string>& list) {
  for (auto& entry : list) {
    const std::size_t match = entry.empty() ? std::string_view::npos : page.find(entry);
    if (match == std::string_view::npos) return kPartAddressNotFound;
    // Look back at most 100 characters for the start of the attribute value.
    const std::size_t lowest = match > 100 ? match - 100 : 0;
    std::size_t delimiter = std::string_view::npos;
    for (std::size_t i = match; i > lowest; --i) {
      const char c = page[i - 1];
      if (c == '"' || c == '\'' || c == '=') {
        delimiter = i - 1;
        break;
      }
    }
    if (delimiter == std::string_view::npos) continue;
    const std::string address =
        std::string(Trim(page.substr(delimiter + 1, match - delimiter - 1))) + entry;
    const std::string resolved = ResolveAddress(pageAddress, address);
    // Parts come over the web only, whatever a page links to.
    if (!IsFetchableAddress(resolved)) return kPartAddressNotFound;
    entry = resolved;
  }
  return {};
}

std::int64_t GetContentLength(const std::vector<std::string>& headers) {
  for (const auto& line : headers) {
    if (!StartsWithNoCase(line, "content-length:")) continue;
    // The value may follow the colon with or without blanks.
    const std::string value = Trim(std::string_view(line).substr(std::strlen("content-length:")));
    if (value.empty() || value.size() > 18) return -1;
    std::int64_t n = 0;
    for (char c : value) {
      if (c < '0' || c > '9') return -1;
      n = n * 10 + (c - '0');
    }
    return n;
  }
  return -1;
}

std::string GetPartAddresses(PartAddressSource& source, const std::string& postid, std::vector<std::string>& list,
                             bool& fromList) {
  fromList = false;
  list.clear();
  std::string body, link;
  std::string error = source.GetPost(postid, body, link);
  if (!error.empty()) return error;

  if (!source.CheckFileLink() && ReadFileLinkList(body, list)) {
    fromList = true;
    return {};
  }
  CollectAttachmentNames(body, list);
  if (list.empty()) return kNoPartAddresses;

  source.AdminLogin();
  // Old blogs serve their pages in code page 949; the names are UTF-8.
  const std::string page = FromExchangeText(source.GetPage(link));
  return ResolvePartAddresses(page, link, list);
}

}  // namespace mirvanel
