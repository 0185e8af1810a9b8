/*
 * Builds the URL-encoded login form and posts it at most kTries times. It remembers when an
 * accepted login happened, so IsFresh can skip further posts for kFreshMs.
 */
#include "engine/TAdminLogin.h"

namespace mirvanel {

namespace {

// Every byte but letters and digits as %XX, blanks included.
std::string FormEncode(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  // Each byte outside 0-9, A-Z and a-z becomes % plus its high and low hex nibble: "&" (0x26)
  // gives "%26", a blank "%20".
  for (unsigned char c : text) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

}  // namespace

std::string TAdminLogin::FormBody(const std::string& userid, const std::string& password) {
  return "loginid=" + FormEncode(userid) + "&password=" + FormEncode(password) + "&save=on";
}

// last_ is set to the nowMs passed in, only on status 200 or 302; pause runs after every failed
// try, the last one included.
bool TAdminLogin::Run(std::int64_t nowMs, const std::string& userid, const std::string& password,
                      const Steps& steps) {
  if (IsFresh(nowMs)) return true;
  const std::string body = FormBody(userid, password);
  for (int attempt = 0; attempt < kTries; ++attempt) {
    if (steps.mayTry && !steps.mayTry()) return false;
    const int status = steps.post(body);
    if (status == 200 || status == 302) {
      last_ = nowMs;
      return true;
    }
    if (steps.pause) steps.pause();
  }
  return false;
}

}  // namespace mirvanel
