#include "engine/TTCPHttpThrd.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <ctime>

#include "common/TextHelpers.h"
#include "engine/MimeTable.h"
#include "engine/SeedFileIO.h"
#include "engine/TSimpleConfig.h"

namespace mirvanel {

namespace {

std::int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The HTTP date: always Greenwich time, named "GMT".
std::string HttpDateNow() {
  static const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  ::gmtime_r(&t, &tm);
  char text[64];
  std::snprintf(text, sizeof text, "%s, %02d %s %d %02d:%02d:%02d GMT", kDays[tm.tm_wday], tm.tm_mday,
                kMonths[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
  return text;
}

// The whole text as a number, else 0.
std::int64_t IntOrZero(std::string_view s) {
  bool negative = !s.empty() && s[0] == '-';
  if (negative) s.remove_prefix(1);
  if (s.empty() || s.size() > 18) return 0;
  std::int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + (c - '0');
  }
  return negative ? -v : v;
}

// The value of num among the parameters before "seed=".
std::int64_t QueryNum(std::string_view head) {
  std::size_t q = head.find('?');
  if (q == std::string_view::npos) return 0;
  std::string_view query = head.substr(q + 1);
  while (!query.empty()) {
    std::size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    std::size_t eq = pair.find('=');
    if (eq != std::string_view::npos && Lower(std::string(pair.substr(0, eq))) == "num")
      return IntOrZero(pair.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return 0;
}

// A name inside a quoted header value: no control characters, quotes and
// backslashes escaped, so no name can end the header or start another.
std::string QuotedName(std::string_view name) {
  std::string out;
  for (unsigned char c : name) {
    if (c < 0x20 || c == 0x7F) continue;
    if (c == '"' || c == '\\') out += '\\';
    out += static_cast<char>(c);
  }
  return out;
}

}  // namespace

TTCPHttpThrd::TTCPHttpThrd(const TSimpleConfig& config) : config_(config) {}

void TTCPHttpThrd::Abort() {
  {
    std::lock_guard lock(abortMutex_);
    aborted_ = true;
  }
  abortCv_.notify_all();
  socket_.Abort();
  part_.Abort();
}

void TTCPHttpThrd::Execute() {
  Serve();
  // Closed here, not when the daemon reaps the thread, so the caller sees
  // the end at once.
  socket_.Close();
}

void TTCPHttpThrd::Serve() {
  // Only programs of this computer may stream from the user's blog.
  if (socket_.PeerAddress() != "127.0.0.1") return;
  if (!ReadRequest()) return;
  headDone_.store(true, std::memory_order_release);
  // A web page could reach us under a name of its own (DNS rebinding): its
  // browser then names that host, where players name the loopback address.
  int status = HostAllowed() ? Process() : 403;
  // 0: the answer was begun and failed; nothing more can be said.
  if (status != 0 && status != 200 && status != 206)
    WriteHeaders(status, 0, status == 416 ? "bytes */" + std::to_string(entry_.size) : "");
}

bool TTCPHttpThrd::ReadLine(std::string& line, std::int64_t deadline) {
  std::int64_t left = deadline - NowMs();
  if (left <= 0) return false;
  line = socket_.RecvLine(static_cast<int>(left), kMaxLine);
  return socket_.LastError() == net::NetError::None;
}

bool TTCPHttpThrd::HostAllowed() const {
  if (!hasHost_) return false;
  std::string_view host(host_);
  std::string_view port;
  if (std::size_t colon = host.rfind(':'); colon != std::string_view::npos) {
    port = host.substr(colon + 1);
    host = host.substr(0, colon);
  }
  std::string own = std::to_string(socket_.LocalPort());
  if (port.empty() ? own != "80" : port != own) return false;
  return host == "127.0.0.1" || EqualsNoCase(host, "localhost");
}

bool TTCPHttpThrd::ReadRequest() {
  // One deadline for the whole request; the daemon enforces it too, since a
  // byte now and then would renew a read's own time-out.
  const std::int64_t deadline = NowMs() + kHeadTimeoutMs;
  std::string line;
  if (!ReadLine(line, deadline) || line.empty()) return false;
  std::size_t a = line.find(' ');
  method_ = Lower(line.substr(0, a));
  if (a != std::string::npos) {
    std::size_t b = line.find(' ', a + 1);
    target_ = line.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
    if (b != std::string::npos) protocol_ = line.substr(b + 1);
  }
  if (method_.empty() || target_.empty()) return false;
  if (!protocol_.empty()) {
    if (protocol_.compare(0, 5, "HTTP/") != 0) return false;
    for (int n = 0;; ++n) {
      if (n > kMaxHeaderLines || !ReadLine(line, deadline)) return false;
      if (line.empty()) break;
      std::size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string name = Lower(line.substr(0, colon));
      std::string_view value(line);
      value.remove_prefix(colon + 1);
      while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
      while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
      if (name == "content-length") {
        requestBodyLength_ = IntOrZero(value);
        if (value != "0" && requestBodyLength_ == 0) requestBodyLength_ = -1;
      } else if (name == "range") {
        range_ = ParseRangeHeader(value);
      } else if (name == "host") {
        // Two differing Host lines name no host.
        if (!hasHost_) host_ = value;
        else if (host_ != value) host_.clear();
        hasHost_ = true;
      }
    }
  }
  if (requestBodyLength_ > kMaxRequestBody) return false;
  if (requestBodyLength_ > 0) {
    std::int64_t left = deadline - NowMs();
    if (left <= 0) return false;
    socket_.RecvBuffer(requestBodyLength_, static_cast<int>(left));
    if (socket_.LastError() != net::NetError::None) return false;
  }
  return true;
}

int TTCPHttpThrd::Process() {
  if (method_ != "get" && method_ != "head") return 504;
  // Only the keys are matched without regard to case: the seed path is a
  // file name or an address, and on this system their case matters.
  std::size_t at = Lower(target_).find("seed=");
  if (at == std::string::npos) return 504;
  std::string seed;
  URLDecode(std::string_view(target_).substr(at + 5), seed);
  // A path cut at a NUL would name another file than the one asked for.
  if (seed.find('\0') != std::string::npos) return 404;
  std::int64_t num = QueryNum(std::string_view(target_).substr(0, at));
  int status = LoadEntry(seed, num);
  if (status != 200) return status;
  if (method_ == "head") return WriteHeaders(200, entry_.size, "") ? 200 : 0;
  return ServeGet();
}

int TTCPHttpThrd::LoadEntry(const std::string& seed, std::int64_t num) {
  std::string bytes;
  SeedFileRead local = ReadSeedFile(seed, bytes);
  if (local != SeedFileRead::Ok) {
    if (Lower(seed.substr(0, 7)) != "http://") return 404;
    bytes.clear();
    bool tooLarge = false;
    PartReply reply = part_.Get(
        seed, -1, -1, [](int status, std::int64_t length) { return status == 200 && length <= kSeedMaxBytes; },
        [&](const char* data, std::size_t size) {
          if (static_cast<std::int64_t>(bytes.size() + size) > kSeedMaxBytes) {
            tooLarge = true;
            return false;
          }
          bytes.append(data, size);
          return true;
        });
    if (reply.status != 200 || !reply.complete || tooLarge) return 404;
  }
  SeedContent content;
  if (!ParseSeed(bytes, content).empty()) return 404;
  std::int64_t index = num <= 0 ? 0 : num - 1;
  if (index >= static_cast<std::int64_t>(content.files.size())) return 404;
  entry_ = std::move(content.files[static_cast<std::size_t>(index)]);
  return 200;
}

int TTCPHttpThrd::ServeGet() {
  RangePlan plan = PlanRange(range_, entry_.size);
  if (plan.status == 416) return 416;
  std::int64_t first = 0, last = static_cast<std::int64_t>(entry_.parts.size()) - 1;
  std::int64_t partSize = -1;
  if (plan.status == 206 && entry_.parts.size() > 1) {
    // Every part but the last has the first part's size; learn it from the
    // first reply's header without taking its body.
    PartReply probe = part_.Get(entry_.parts[0], -1, -1, [](int, std::int64_t) { return false; }, nullptr);
    if (probe.status != 200 || probe.contentLength <= 0) return 404;
    partSize = probe.contentLength;
    first = plan.start / partSize;
    last = plan.end / partSize;
  }
  std::string contentRange;
  if (plan.contentRange)
    contentRange = "bytes " + std::to_string(plan.start) + "-" + std::to_string(plan.end) + "/" + std::to_string(entry_.size);
  if (!WriteHeaders(plan.status, plan.length, contentRange)) return 0;
  std::int64_t remaining = plan.length;
  throttleTick_ = NowMs();
  bytesSince_ = 0;
  for (std::int64_t p = first; p <= last && remaining > 0; ++p) {
    if (p < 0 || p >= static_cast<std::int64_t>(entry_.parts.size())) break;
    std::int64_t from = 0, to = -1;
    if (plan.status == 206) {
      if (partSize < 0) {
        from = plan.start;  // one part: the range is the part's own
        to = plan.end;
      } else {
        from = p == first ? plan.start % partSize : 0;
        to = p == last ? plan.end % partSize : partSize - 1;
      }
    }
    if (!SendPart(static_cast<std::size_t>(p), from, to, remaining)) break;
  }
  return plan.status;
}

bool TTCPHttpThrd::SendPart(std::size_t index, std::int64_t from, std::int64_t to, std::int64_t& remaining) {
  const bool ranged = from > 0 || to >= 0;
  std::int64_t want = to >= 0 ? to - from + 1 : remaining;
  want = std::min(want, remaining);
  std::int64_t skip = 0;
  std::int64_t sent = 0;
  bool sendFailed = false;
  PartReply reply = part_.Get(
      entry_.parts[index], ranged ? from : -1, ranged ? to : -1,
      [&](int status, std::int64_t) {
        // A server that ignores the range answers 200 with the whole part.
        if (status == 200) {
          skip = ranged ? from : 0;
          return true;
        }
        return status == 206 && ranged;
      },
      [&](const char* data, std::size_t size) {
        std::int64_t drop = std::min<std::int64_t>(skip, static_cast<std::int64_t>(size));
        skip -= drop;
        data += drop;
        size -= static_cast<std::size_t>(drop);
        std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(size), want - sent));
        if (n > 0 && !SendBlock(data, n)) {
          sendFailed = true;
          return false;
        }
        sent += static_cast<std::int64_t>(n);
        return sent < want;
      });
  remaining -= sent;
  if (sendFailed || (reply.status != 200 && reply.status != 206)) return false;
  // A part that came short would shift every later byte: stop instead.
  return sent == want || (to < 0 && reply.complete);
}

bool TTCPHttpThrd::SendBlock(const char* data, std::size_t size) {
  if (!socket_.SendBuffer(data, static_cast<std::int64_t>(size), kReadTimeoutMs)) return false;
  // Checked after every block, not only every 10 ms: socket buffers on
  // loopback take megabytes in 10 ms, and a burst must not pass the cap.
  bytesSince_ += static_cast<std::int64_t>(size);
  std::int64_t elapsed = NowMs() - throttleTick_;
  std::int64_t due = std::llround(static_cast<double>(bytesSince_) * 1000.0 / kBytesPerSecond);
  if (due > elapsed) {
    std::unique_lock lock(abortMutex_);
    if (abortCv_.wait_for(lock, std::chrono::milliseconds(due - elapsed), [this] { return aborted_; })) return false;
  }
  // A fresh window now and then, so a pause (a slow part) is not made up
  // later by a long burst.
  if (elapsed >= 1000) {
    throttleTick_ = NowMs();
    bytesSince_ = 0;
  }
  return true;
}

bool TTCPHttpThrd::WriteHeaders(int status, std::int64_t length, const std::string& contentRange) {
  std::string h = "HTTP/1.1 " + std::to_string(status) + "\r\n";
  if (!protocol_.empty()) {
    if (!contentRange.empty()) h += "Content-Range: " + contentRange + "\r\n";
    h += "Date: " + HttpDateNow() + "\r\n";
    h += "Server: mirvanel file server\r\n";
    h += "Accept-Ranges: bytes\r\n";
    h += "Content-length: " + std::to_string(length) + "\r\n";
    h += "Content-Type: " + std::string(MimeTypeFor(entry_.name)) + "\r\n";
    if (config_.c_servercacheenable.load())
      h += "Cache-control: max-age=" + std::to_string(static_cast<std::int64_t>(config_.c_servercachetime.load()) * 3600) + "\r\n";
    h += "Last-Modified: " + HttpDateNow() + "\r\n";
    h += "Content-Disposition: attachment; filename=\"" + QuotedName(entry_.name) + "\"\r\n";
    h += "Connection: close\r\n";
    h += "\r\n";
  }
  return socket_.SendString(h, kReadTimeoutMs);
}

}  // namespace mirvanel
