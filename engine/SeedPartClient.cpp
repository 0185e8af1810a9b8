#include "engine/SeedPartClient.h"

#include <cctype>
#include <cstdlib>

namespace mirvanel {

namespace {

constexpr std::size_t kMaxHeaderLine = 8192;
constexpr int kMaxHeaderLines = 100;

bool SplitUrl(const std::string& url, std::string& host, int& port, std::string& hostHeader, std::string& path) {
  std::string scheme;
  for (std::size_t i = 0; i < url.size() && i < 7; ++i) scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(url[i])));
  if (scheme != "http://") return false;
  std::size_t slash = url.find('/', 7);
  hostHeader = url.substr(7, slash == std::string::npos ? std::string::npos : slash - 7);
  path = slash == std::string::npos ? "/" : url.substr(slash);
  host = hostHeader;
  port = 80;
  std::size_t colon = hostHeader.rfind(':');
  if (colon != std::string::npos && hostHeader.find(']') == std::string::npos) {
    host = hostHeader.substr(0, colon);
    port = std::atoi(hostHeader.c_str() + colon + 1);
  }
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return !host.empty() && port > 0 && port < 65536;
}

bool StartsWithNoCase(const std::string& s, const char* prefix) {
  for (std::size_t i = 0; prefix[i]; ++i)
    if (i >= s.size() || std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

}  // namespace

PartReply SeedPartClient::Get(const std::string& url, std::int64_t from, std::int64_t to,
                              const HeaderHandler& onHeaders, const BodyHandler& onBody) {
  return Request("GET", url, from, to, onHeaders, onBody);
}

PartReply SeedPartClient::Head(const std::string& url) { return Request("HEAD", url, -1, -1, nullptr, nullptr); }

PartReply SeedPartClient::Request(const std::string& method, const std::string& url, std::int64_t from,
                                  std::int64_t to, const HeaderHandler& onHeaders, const BodyHandler& onBody) {
  PartReply reply;
  std::string host, hostHeader, path;
  int port = 0;
  if (!SplitUrl(url, host, port, hostHeader, path)) return reply;
  if (!socket_.Connect(host, port, kTimeoutMs)) return reply;
  std::string request = method + " " + path + " HTTP/1.0\r\nHost: " + hostHeader + "\r\n";
  if (from >= 0) request += "Range: bytes=" + std::to_string(from) + "-" + (to >= 0 ? std::to_string(to) : "") + "\r\n";
  request += "Connection: close\r\n\r\n";
  if (!socket_.SendAll(request)) return reply;

  std::string line;
  if (!socket_.ReadLine(line, kMaxHeaderLine, kTimeoutMs) || line.compare(0, 5, "HTTP/") != 0) return reply;
  std::size_t blank = line.find(' ');
  if (blank == std::string::npos) return reply;
  int status = std::atoi(line.c_str() + blank + 1);
  for (int n = 0;; ++n) {
    if (n > kMaxHeaderLines || !socket_.ReadLine(line, kMaxHeaderLine, kTimeoutMs)) return reply;
    if (line.empty()) break;
    if (StartsWithNoCase(line, "content-length:")) {
      char* end = nullptr;
      long long v = std::strtoll(line.c_str() + 15, &end, 10);
      reply.contentLength = (end && *end == '\0' && v >= 0) ? v : -1;
      while (end && *end == ' ') ++end;
      if (end && *end) reply.contentLength = -1;
    }
  }
  reply.status = status;
  if (method == "HEAD") {
    reply.complete = true;
    return reply;
  }
  if (onHeaders && !onHeaders(status, reply.contentLength)) return reply;
  char buf[32768];
  for (;;) {
    std::size_t want = sizeof buf;
    if (reply.contentLength >= 0) {
      std::int64_t left = reply.contentLength - reply.bodyBytes;
      if (left == 0) {
        reply.complete = true;
        break;
      }
      if (left < static_cast<std::int64_t>(want)) want = static_cast<std::size_t>(left);
    }
    long n = socket_.Receive(buf, want, kTimeoutMs);
    if (n == 0) {
      reply.complete = reply.contentLength < 0;
      break;
    }
    if (n < 0) break;
    reply.bodyBytes += n;
    if (onBody && !onBody(buf, static_cast<std::size_t>(n))) break;
  }
  socket_.Close();
  return reply;
}

}  // namespace mirvanel
