// The blog's admin login form, shared by the account object and every
// transfer job (each with its own HTTP client and its own last-login time).
//
// A login stays fresh for three minutes; only a login the blog accepted
// (status 200 or 302) counts, so a failed one is tried again by the next
// caller instead of being trusted for three minutes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace mirvanel {

class TAdminLogin {
public:
  static constexpr std::int64_t kFreshMs = 180000;
  static constexpr int kTries = 2;

  // "loginid=%s&password=%s&save=on" with both values URL-encoded (so a
  // password holding "&" or "=" reaches the blog as typed).
  static std::string FormBody(const std::string& userid, const std::string& password);

  struct Steps {
    // Before each try: false stops (the caller was cancelled).
    std::function<bool()> mayTry;
    // POSTs the form body; the status code.
    std::function<int(const std::string& body)> post;
    // After a try that failed (may be empty: no pause).
    std::function<void()> pause;
  };

  // Logs in unless the last accepted login is younger than three minutes.
  // True when the login is fresh afterwards.
  bool Run(std::int64_t nowMs, const std::string& userid, const std::string& password, const Steps& steps);
  // Forgets the last login (a new account logged in).
  void Forget() { last_.reset(); }
  bool IsFresh(std::int64_t nowMs) const { return last_ && nowMs - *last_ < kFreshMs; }

private:
  std::optional<std::int64_t> last_;
};

}  // namespace mirvanel
