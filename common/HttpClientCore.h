// What every HTTP client of the family shares: one request at a time on one
// connection, request and response headers in one list, request and response
// body in one buffer. The variants (upload, streaming, media, update) are thin
// classes over this one and expose only the switches they own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "common/net/TcpSocket.h"

namespace mirvanel {

class HttpClientCore {
public:
  // How the response body being read is delimited.
  enum Encoding : int { kUnknownLength = 0, kIdentity = 1, kChunked = 2 };

  HttpClientCore(const HttpClientCore&) = delete;
  HttpClientCore& operator=(const HttpClientCore&) = delete;
  virtual ~HttpClientCore();

  // Connection settings.
  std::string TargetHost;
  std::string TargetPort = "80";
  std::string IPInterface = "0.0.0.0";
  int Timeout = 90000;  // milliseconds, for every read
  std::string UserName, Password;

  std::unique_ptr<net::TcpSocket> Sock;
  int TransferEncoding = kUnknownLength;
  std::string AliveHost, AlivePort;
  // Before a request: the caller's extra header lines. After it: status line and header lines.
  std::vector<std::string> Headers;
  // Before a request: the body to send. After it: the response body.
  std::string Document;
  std::string MimeType = "text/html";
  std::string Protocol = "1.0";
  bool KeepAlive = true;
  bool Status100 = false;
  std::string ProxyHost, ProxyPort = "8080", ProxyUser, ProxyPass;
  int32_t ResultCode = 500;
  std::string ResultString;
  std::string UserAgent = "Mozilla/4.0 (compatible; Synapse)";
  // "name=value" lines, sent as Cookie and updated from Set-Cookie. A line the
  // caller adds goes to every host; one learnt from a response goes only to the
  // hosts its Domain (or the host that set it) covers.
  std::vector<std::string> Cookies;
  int64_t DownloadSize = 0;
  int64_t UploadSize = 0;
  int64_t RangeStart = 0, RangeEnd = 0;
  bool AddPortNumberToHost = true;

  // Range, headers and body emptied, MIME type back to "text/html".
  void Clear();
  // Sends one request and reads the response. True when the exchange went
  // through without a socket error, whatever the status; the status is ResultCode.
  bool HTTPMethod(const std::string& method, const std::string& url);
  // Safe from any thread: a call blocked in HTTPMethod returns false at once.
  // The abort holds (every later request fails too) until ResetAbort, so a
  // cancel that lands between two requests is not lost.
  void Abort() { Sock->Abort(); }
  void ResetAbort() { Sock->ResetAbort(); }

protected:
  enum class Variant { Upload, Streaming, Media, Update };
  explicit HttpClientCore(Variant v);

  // Switches owned by some variants only; each variant makes its own public.
  bool UploadMode = false;
  int64_t UploadLength = 0;
  bool BodyToCaller = false;
  bool BodyToStream = false;
  bool BodyToEvent = false;
  std::ostream* BodyStream = nullptr;
  bool LengthOnlyWithBody = false;
  std::function<void(HttpClientCore& sender, bool& abort)> OnUploadBody;
  std::function<void(HttpClientCore& sender, const std::string& data, bool& abort)> OnBodyData;
  std::function<void(HttpClientCore& sender)> OnHeadersReceived;

private:
  struct LearntCookie {
    std::string name, value, domain;  // domain lower-case; hostOnly when it came without Domain
    bool hostOnly = true;
  };

  bool ReadUnknown();
  bool ReadIdentity(int64_t size);
  bool ReadChunked();
  bool ReadBodyToEvent();
  void DecodeStatus(const std::string& line);
  void TakeCookies(const std::string& host);
  std::string CookieLine(const std::string& host) const;

  Variant variant_;
  std::vector<LearntCookie> learnt_;
};

}  // namespace mirvanel
