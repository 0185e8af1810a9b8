#include "TextCodec.h"

#include "Cp949Table.h"

#include <iconv.h>

#include <cerrno>

namespace mirvanel {
namespace {

// One converter per thread and direction: iconv descriptors are not thread-safe.
class Converter {
public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (cd_ != reinterpret_cast<iconv_t>(-1)) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts as much as it can; on a bad sequence calls onBad(out) and skips one
  // input byte (or stops when skipBad is false). Returns false on any bad input.
  template <typename OnBad>
  bool convert(std::string_view in, std::string& out, bool skipBad, OnBad onBad) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    bool clean = true;
    char buf[1024];
    while (left > 0) {
      char* dst = buf;
      size_t room = sizeof buf;
      size_t r = iconv(cd_, &src, &left, &dst, &room);
      out.append(buf, static_cast<size_t>(dst - buf));
      if (r != static_cast<size_t>(-1)) {
        if (r > 0) clean = false;  // irreversible conversions count as loss
        continue;
      }
      if (errno == E2BIG) continue;
      clean = false;
      if (!skipBad) return false;
      onBad(out);
      ++src;
      --left;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    char* dst = buf;
    size_t room = sizeof buf;
    iconv(cd_, nullptr, nullptr, &dst, &room);
    out.append(buf, static_cast<size_t>(dst - buf));
    return clean;
  }

private:
  iconv_t cd_;
};

Converter& ToCp949() {
  thread_local Converter c("CP949", "UTF-8");
  return c;
}

}  // namespace

bool IsValidUtf8(std::string_view s) {
  size_t i = 0, n = s.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) { ++i; continue; }
    size_t len;
    unsigned cp;
    if ((c & 0xE0) == 0xC0) { len = 2; cp = c & 0x1F; }
    else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
    else if ((c & 0xF8) == 0xF0) { len = 4; cp = c & 0x07; }
    else return false;
    if (i + len > n) return false;
    for (size_t k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
    if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000)) return false;
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += len;
  }
  return true;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool Utf8ToCp949(std::string_view utf8, std::string& out) {
  if (!IsValidUtf8(utf8)) return false;
  Converter& c = ToCp949();
  if (!c.ok()) return false;
  std::string result;
  result.reserve(utf8.size());
  if (!c.convert(utf8, result, false, [](std::string&) {})) return false;
  out = std::move(result);
  return true;
}

std::string Cp949ToUtf8(std::string_view bytes) { return Cp949Table::Get().ToUtf8(bytes); }

std::string ToExchangeText(std::string_view utf8) {
  std::string cp;
  // Code page 949 bytes that are also valid UTF-8 ("징" is C2 A1, "¡" in
  // UTF-8) would read back as the other text: those go out as UTF-8.
  if (Utf8ToCp949(utf8, cp) && !IsValidUtf8(cp)) return cp;
  return std::string(utf8);
}

std::string FromExchangeText(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return Cp949ToUtf8(bytes);
}

}  // namespace mirvanel
