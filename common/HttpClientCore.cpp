/*
 * Sends one HTTP request per HTTPMethod call over a TcpSocket that may stay open between calls.
 * The answer goes into Document, a stream or callbacks, chosen by the Variant and the body flags.
 * HTTPMethod builds the head from the caller's Headers plus generated lines, then reuses or opens
 * the connection (TLS for https). It may run the 100-continue handshake, then reads the status,
 * headers and body. AliveHost and AlivePort record where the open socket leads and are cleared
 * whenever it closes. Cookies from answers are kept in learnt_ and chosen per host by CookieLine.
 */
#include "common/HttpClientCore.h"

#include <arpa/inet.h>
#include <chrono>
#include <thread>

#include "common/Base64.h"
#include "common/TextHelpers.h"

namespace mirvanel {

namespace {

// A body below this size goes out in the same write as the head; larger bodies are sent in a
// second write.
constexpr int64_t kOneWriteLimit = 65536;
// Each header line is capped by the connection; this caps their sum, so a
// host we do not control cannot fill memory with a head that never ends.
constexpr size_t kMaxHeadBytes = 16 * net::kMaxLineLength;

struct ParsedUrl {
  std::string protocol, user, password, host, port, path;
};

// The last "@" ends the userinfo, and user and password pass through URLDecode. Without "://" the
// protocol is http, and a path that begins with "?" gets a "/" put before it.
ParsedUrl ParseUrl(const std::string& url) {
  ParsedUrl u;
  std::string rest = url;
  size_t scheme = rest.find("://");
  if (scheme != std::string::npos) {
    u.protocol = rest.substr(0, scheme);
    rest = rest.substr(scheme + 3);
  } else {
    u.protocol = "http";
  }
  size_t pathAt = rest.find_first_of("/?");
  std::string authority = rest.substr(0, pathAt);
  u.path = pathAt == std::string::npos ? "/" : rest.substr(pathAt);
  if (!u.path.empty() && u.path[0] == '?') u.path = "/" + u.path;
  size_t at = authority.rfind('@');
  if (at != std::string::npos) {
    std::string userinfo = authority.substr(0, at);
    authority = authority.substr(at + 1);
    size_t colon = userinfo.find(':');
    URLDecode(userinfo.substr(0, colon), u.user);
    if (colon != std::string::npos) URLDecode(userinfo.substr(colon + 1), u.password);
  }
  if (!authority.empty() && authority[0] == '[') {
    size_t close = authority.find(']');
    u.host = authority.substr(1, close == std::string::npos ? std::string::npos : close - 1);
    if (close != std::string::npos && close + 1 < authority.size() && authority[close + 1] == ':')
      u.port = authority.substr(close + 2);
  } else {
    size_t colon = authority.rfind(':');
    u.host = authority.substr(0, colon);
    if (colon != std::string::npos) u.port = authority.substr(colon + 1);
  }
  // Any scheme other than https, in any case, defaults to port 80.
  if (u.port.empty()) u.port = EqualsNoCase(u.protocol, "https") ? "443" : "80";
  return u;
}

bool IsIpv6(const std::string& host) {
  in6_addr a;
  return inet_pton(AF_INET6, host.c_str(), &a) == 1;
}

std::string AfterFirstBlank(const std::string& line) {
  size_t sp = line.find(' ');
  return sp == std::string::npos ? std::string() : Trim(line.substr(sp + 1));
}

// Rejects a lone sign and any non-digit, blanks included. The bound stops before v * 10 + 9 could
// pass INT64_MAX. For example, "+42" gives 42, and "4 2" fails.
bool ParseInt64(const std::string& text, int64_t& out) {
  if (text.empty()) return false;
  size_t i = 0;
  bool neg = false;
  if (text[0] == '-' || text[0] == '+') {
    neg = text[0] == '-';
    i = 1;
  }
  if (i >= text.size()) return false;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    if (v > (INT64_MAX - 9) / 10) return false;
    v = v * 10 + (text[i] - '0');
  }
  out = neg ? -v : v;
  return true;
}

// A chunk's size: hex digits only, within 63 bits. Anything else is a broken
// body, not its end (a lenient reading of "zz" as 0 would end it as complete).
bool ParseChunkSize(const std::string& hex, int64_t& size) {
  size = 0;
  for (char c : hex) {
    int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    // A size above INT64_MAX >> 4 would overflow on the next shift by four bits. For example, "1A"
    // gives 26.
    if (d < 0 || size > (INT64_MAX >> 4)) return false;
    size = size * 16 + d;
  }
  return true;
}

// 100..199 for an interim answer's status line, else 0.
int InterimCode(const std::string& line) {
  if (!StartsWithNoCase(line, "HTTP/")) return 0;
  size_t sp = line.find(' ');
  if (sp == std::string::npos || line.size() < sp + 4) return 0;
  int code = 0;
  for (size_t i = sp + 1; i < sp + 4; ++i) {
    if (line[i] < '0' || line[i] > '9') return 0;
    code = code * 10 + (line[i] - '0');
  }
  if (line.size() > sp + 4 && line[sp + 4] != ' ') return 0;
  return code >= 100 && code <= 199 ? code : 0;
}

bool DomainCovers(const std::string& domain, bool hostOnly, const std::string& host) {
  if (EqualsNoCase(domain, host)) return true;
  if (hostOnly || domain.empty()) return false;
  return host.size() > domain.size() && EqualsNoCase(host.substr(host.size() - domain.size()), domain) &&
         host[host.size() - domain.size() - 1] == '.';
}

std::string CookieName(const std::string& line) {
  // A line without "=" is, trimmed, all name.
  return Trim(line.substr(0, line.find('=')));
}

}  // namespace

HttpClientCore::HttpClientCore(Variant v) : Sock(std::make_unique<net::TcpSocket>()), variant_(v) { Clear(); }

HttpClientCore::~HttpClientCore() = default;

void HttpClientCore::Clear() {
  RangeStart = 0;
  RangeEnd = 0;
  Document.clear();
  Headers.clear();
  MimeType = "text/html";
}

// For example, "HTTP/1.1 404 Not Found" sets 404 and "Not Found". A code that is not a number
// within 32-bit range gives 0.
void HttpClientCore::DecodeStatus(const std::string& line) {
  size_t sp = line.find(' ');
  std::string rest = sp == std::string::npos ? std::string() : line.substr(sp + 1);
  size_t sp2 = rest.find(' ');
  std::string code = rest.substr(0, sp2);
  int64_t v = 0;
  ResultCode = ParseInt64(code, v) && v >= INT32_MIN && v <= INT32_MAX ? static_cast<int32_t>(v) : 0;
  ResultString = sp2 == std::string::npos ? std::string() : Trim(rest.substr(sp2 + 1));
}

// First takes each Cookies line except those that exactly equal a learnt name=value. It then adds
// the learnt cookies whose domain covers host, whose name is still listed in Cookies and that are
// not already present. A cookie that TakeCookies mirrored into Cookies therefore reaches only
// covered hosts, and deleting its line stops sending it.
std::string HttpClientCore::CookieLine(const std::string& host) const {
  std::vector<std::string> parts;
  auto learntLine = [&](const std::string& line) {
    for (const LearntCookie& c : learnt_)
      if (line == c.name + "=" + c.value) return true;
    return false;
  };
  auto listed = [&](const std::string& name) {
    for (const std::string& line : Cookies)
      if (CookieName(line) == name) return true;
    return false;
  };
  for (const std::string& line : Cookies)
    if (!learntLine(line)) parts.push_back(line);
  for (const LearntCookie& c : learnt_) {
    if (!DomainCovers(c.domain, c.hostOnly, host) || !listed(c.name)) continue;
    bool dup = false;
    for (const std::string& p : parts) dup = dup || CookieName(p) == c.name;
    if (!dup) parts.push_back(c.name + "=" + c.value);
  }
  std::string out;
  for (const std::string& p : parts) {
    if (!out.empty()) out += "; ";
    out += p;
  }
  return out;
}

// Reads the name=value before the first ";" of each Set-Cookie header. Without an acceptable
// Domain attribute the cookie is host-only for the lower-cased host. A learnt entry with the same
// name and domain is replaced, and the plain name=value line in Cookies is updated or added.
void HttpClientCore::TakeCookies(const std::string& host) {
  for (const std::string& h : Headers) {
    if (!StartsWithNoCase(h, "set-cookie:")) continue;
    std::string rest = h.substr(h.find(':') + 1);
    std::string pair = rest.substr(0, rest.find(';'));
    size_t eq = pair.find('=');
    std::string name = Trim(pair.substr(0, eq));
    std::string value = eq == std::string::npos ? std::string() : Trim(pair.substr(eq + 1));
    if (name.empty()) continue;
    LearntCookie c{name, value, LowerCase(host), true};
    std::vector<std::string> attrs;
    SplitString(rest, attrs, ';');
    for (size_t i = 1; i < attrs.size(); ++i) {
      std::string a = Trim(attrs[i]);
      if (!StartsWithNoCase(a, "domain=")) continue;
      std::string d = LowerCase(Trim(a.substr(7)));
      while (!d.empty() && d[0] == '.') d.erase(0, 1);
      // A Domain the host does not belong to is refused, as browsers refuse it.
      if (!d.empty() && DomainCovers(d, false, LowerCase(host))) {
        c.domain = d;
        c.hostOnly = false;
      }
    }
    bool replaced = false;
    for (LearntCookie& old : learnt_)
      if (old.name == c.name && old.domain == c.domain) {
        old = c;
        replaced = true;
      }
    if (!replaced) learnt_.push_back(c);
    bool inList = false;
    for (std::string& line : Cookies)
      if (CookieName(line) == name) {
        line = name + "=" + value;
        inList = true;
      }
    if (!inList) Cookies.push_back(name + "=" + value);
  }
}

bool HttpClientCore::HTTPMethod(const std::string& methodIn, const std::string& url) {
  ResultCode = 500;
  ResultString.clear();
  DownloadSize = 0;
  UploadSize = 0;
  const std::string method = UpperCase(methodIn);

  ParsedUrl u = ParseUrl(url);
  // Credentials in the URL take precedence; UserName and Password are used only when the URL names
  // no user.
  std::string user = u.user, pass = u.password;
  if (user.empty()) {
    user = UserName;
    pass = Password;
  }
  const bool https = UpperCase(u.protocol) == "HTTPS";
  bool proxied = false;
  // For https the proxy becomes a tunnel set on the socket. For plain http the proxy is connected
  // to directly and given the absolute URL as the request target.
  if (https) {
    Sock->TunnelHost = ProxyHost;
    Sock->TunnelPort = ProxyPort;
    Sock->TunnelUser = ProxyUser;
    Sock->TunnelPass = ProxyPass;
  } else {
    Sock->TunnelHost.clear();
    Sock->TunnelUser.clear();
    Sock->TunnelPass.clear();
    proxied = !ProxyHost.empty();
  }
  // UploadMode counts as sending even with an empty Document, because OnUploadBody supplies the
  // body.
  const bool sending = !Document.empty() || UploadMode;

  // Generated lines go on top of the caller's, each above the last, so the
  // request carries them in the reverse of this order.
  std::vector<std::string> head = Headers;
  // Because each new line goes on top, the final order is request line, Host, the authorization
  // lines, Connection and so on, down to Expect, then the caller's Headers.
  auto top = [&](std::string line) { head.insert(head.begin(), std::move(line)); };
  if (Status100 && sending && Protocol == "1.1") top("Expect: 100-continue");
  // Only the Update variant with LengthOnlyWithBody leaves Content-Length off a request without a
  // body; every other request carries one, 0 when empty.
  if (variant_ != Variant::Update || !LengthOnlyWithBody || sending)
    top("Content-Length: " + std::to_string(UploadMode ? UploadLength : static_cast<int64_t>(Document.size())));
  if (sending && !MimeType.empty()) top("Content-Type: " + MimeType);
  if (!UserAgent.empty()) top("User-Agent: " + UserAgent);
  if (RangeStart > 0 || RangeEnd > 0) {
    // For example, RangeStart 100 with RangeEnd 0 gives "bytes=100-", and RangeStart 0 with
    // RangeEnd 99 gives "bytes=0-99".
    if (RangeStart > RangeEnd)
      top("Range: bytes=" + std::to_string(RangeStart) + "-");
    else
      top("Range: bytes=" + std::to_string(RangeStart) + "-" + std::to_string(RangeEnd));
  }
  if (std::string cookies = CookieLine(u.host); !cookies.empty()) top("Cookie: " + cookies);
  if (!KeepAlive) top("Connection: close");
  if (!user.empty()) top("Authorization: Basic " + Base64Encode(user + ":" + pass));
  if (proxied && !ProxyUser.empty()) top("Proxy-Authorization: Basic " + Base64Encode(ProxyUser + ":" + ProxyPass));
  std::string hostText = IsIpv6(u.host) ? "[" + u.host + "]" : u.host;
  if (AddPortNumberToHost && u.port != "80")
    top("Host: " + hostText + ":" + u.port);
  else
    top("Host: " + hostText);
  std::string uri = u.path;
  // Through a plain proxy the target is the absolute URL, with the port always written.
  if (proxied) uri = u.protocol + "://" + hostText + ":" + u.port + u.path;
  if (uri == "/*") uri = "*";
  top(Protocol == "0.9" ? method + " " + uri : method + " " + uri + " HTTP/" + Protocol);
  // The blank line ends the head; it is added unless the caller's Headers already end with one.
  if (!head.back().empty()) head.push_back("");
  std::string headText;
  if (Protocol == "0.9") {
    // HTTP/0.9 sends only the request line, and every header is dropped.
    headText = head.front() + "\r\n";
  } else {
    for (const std::string& line : head) headText += line + "\r\n";
  }

  TargetHost = proxied ? ProxyHost : u.host;
  TargetPort = proxied ? ProxyPort : u.port;

  // Reuse the open connection only when it goes to the same place and has
  // nothing unread (a peer's close reads as something to read).
  bool reuse = Sock->IsOpen() && AliveHost == TargetHost && AlivePort == TargetPort && !Sock->CanRead(0) &&
               Sock->LastError() != net::NetError::Aborted;
  // A failed connect or TLS start forgets AliveHost and AlivePort, so the next call opens a fresh
  // connection.
  if (!reuse) {
    Sock->Close();
    bool ok = Sock->Connect(TargetHost, TargetPort, Timeout, IPInterface);
    if (ok && https) ok = Sock->StartTls(u.host, Timeout);
    if (!ok) {
      Sock->Close();
      AliveHost.clear();
      AlivePort.clear();
      return false;
    }
    AliveHost = TargetHost;
    AlivePort = TargetPort;
  }

  // Each error path below closes the socket, so a half-read answer is never left for the next
  // request.
  auto fail = [&]() {
    Sock->Close();
    AliveHost.clear();
    AlivePort.clear();
    return false;
  };

  // A final answer to the 100-continue handshake, read before the body was sent.
  std::string firstStatus;
  std::vector<std::string> firstHeaders;
  bool haveFirst = false;
  // The body was announced but, refused at the handshake, never sent: the
  // server may still wait for it, so this connection cannot carry another request.
  bool bodyWithheld = false;
  // The head goes alone here, and the body waits for the server's 100.
  if (Status100 && sending && Protocol == "1.1") {
    if (!Sock->SendString(headText, Timeout)) return fail();
    // Only 100 lets the body go; other interim answers (103 and the like)
    // come and go before it and are skipped with their headers.
    size_t headBytes = 0;
    for (;;) {
      std::string line;
      do line = Sock->RecvLine(Timeout);
      while (line.empty() && Sock->LastError() == net::NetError::None);
      if (Sock->LastError() != net::NetError::None) return fail();
      firstHeaders.clear();
      for (std::string h = Sock->RecvLine(Timeout); !h.empty(); h = Sock->RecvLine(Timeout)) {
        headBytes += h.size() + 2;
        if (headBytes > kMaxHeadBytes) return fail();
        firstHeaders.push_back(h);
      }
      if (Sock->LastError() != net::NetError::None) return fail();
      firstHeaders.push_back("");
      int code = InterimCode(line);
      // Interim codes above 100 are skipped and the wait goes on, and 100 releases the body.
      // Anything else, a final status or a line that is no status line, is kept as the answer.
      if (code > 100) continue;
      if (code == 100) {
        if (UploadMode) {
          bool abort = false;
          if (OnUploadBody) OnUploadBody(*this, abort);
          if (abort) return fail();
          UploadSize = UploadLength;
        } else {
          if (!Sock->SendString(Document, Timeout)) return fail();
          UploadSize = static_cast<int64_t>(Document.size());
        }
      } else {
        firstStatus = line;
        haveFirst = true;
        bodyWithheld = true;
      }
      break;
    }
  } else if (!UploadMode) {
    // For example, a 2000-byte Document goes in one write and UploadSize counts head plus body. A
    // 70000-byte one takes two writes, and UploadSize counts only the body.
    if (!Document.empty() && static_cast<int64_t>(Document.size()) < kOneWriteLimit) {
      std::string all = headText + Document;
      if (!Sock->SendString(all, Timeout)) return fail();
      UploadSize = static_cast<int64_t>(all.size());
    } else {
      if (!Sock->SendString(headText, Timeout)) return fail();
      if (!Document.empty()) {
        if (!Sock->SendString(Document, Timeout)) return fail();
        UploadSize = static_cast<int64_t>(Document.size());
      }
    }
  } else {
    if (!Sock->SendString(headText, Timeout)) return fail();
    UploadSize = static_cast<int64_t>(Document.size());
    if (OnUploadBody) {
      bool abort = false;
      OnUploadBody(*this, abort);
      if (abort) return fail();
    }
  }
  // An error the send calls did not report still fails the request here.
  if (Sock->LastError() != net::NetError::None) return fail();

  // Clear empties Document and Headers so they receive the answer, and resets the range and
  // MimeType.
  Clear();
  TransferEncoding = kUnknownLength;

  // Status line, skipping 1xx answers; a first line that is not a status line
  // is a response without head and belongs to the body.
  bool statusSeen = false;
  size_t interimBytes = 0;
  for (;;) {
    std::string line;
    // A final answer read during the handshake is replayed instead of read again from the socket.
    if (haveFirst) {
      line = firstStatus;
      haveFirst = false;
    } else {
      firstHeaders.clear();
      do line = Sock->RecvLine(Timeout);
      while (line.empty() && Sock->LastError() == net::NetError::None);
      if (Sock->LastError() != net::NetError::None) return fail();
      interimBytes += line.size() + 2;
      if (interimBytes > kMaxHeadBytes) return fail();
    }
    if (StartsWithNoCase(line, "HTTP/")) {
      Headers.clear();
      Headers.push_back(line);
      DecodeStatus(line);
      statusSeen = true;
    } else {
      // In a head-less answer the line returns to the body with its line break and ResultCode
      // becomes 0. TransferEncoding stays unknown, so the rest is read until the close.
      Document += line + "\r\n";
      ResultCode = 0;
      statusSeen = false;
    }
    // Only a 1xx status line loops: its headers are read and discarded, and the next status line
    // is awaited.
    if (!statusSeen || InterimCode(line) == 0) break;
    for (std::string h = Sock->RecvLine(Timeout); !h.empty(); h = Sock->RecvLine(Timeout)) {
      interimBytes += h.size() + 2;
      if (interimBytes > kMaxHeadBytes) return fail();
    }
    if (Sock->LastError() != net::NetError::None) return fail();
  }

  // The connection closes after any protocol other than 1.1 and after a refused handshake. It also
  // closes on Connection: close, and when the body ended with the close.
  bool toClose = Protocol != "1.1" || bodyWithheld;
  int64_t size = -1;
  if (statusSeen) {
    // Header lines already read with a refusal of the handshake are not read again.
    size_t replay = 0, headBytes = 0;
    for (;;) {
      std::string h;
      // firstHeaders ends with an empty line, so a replayed head ends without reading the socket.
      if (replay < firstHeaders.size()) {
        h = firstHeaders[replay++];
      } else {
        h = Sock->RecvLine(Timeout);
        if (Sock->LastError() != net::NetError::None) return fail();
        headBytes += h.size() + 2;
        if (headBytes > kMaxHeadBytes) return fail();
      }
      Headers.push_back(h);
      if (h.empty()) break;
      std::string upper = UpperCase(h);
      if (upper.rfind("CONTENT-LENGTH:", 0) == 0) {
        // A length that is no count cannot delimit the body: reading it as
        // empty would pass a cut answer off as complete.
        if (!ParseInt64(AfterFirstBlank(h), size) || size < 0) return fail();
        // A length sets identity only while the encoding is unknown, and a chunked
        // Transfer-Encoding overrides it whichever header comes first.
        if (TransferEncoding == kUnknownLength) TransferEncoding = kIdentity;
      } else if (upper.rfind("CONTENT-TYPE:", 0) == 0) {
        MimeType = AfterFirstBlank(h);
      } else if (upper.rfind("TRANSFER-ENCODING:", 0) == 0) {
        if (upper.find("CHUNKED") != std::string::npos) TransferEncoding = kChunked;
      } else if (upper.rfind("CONNECTION: CLOSE", 0) == 0) {
        toClose = true;
      }
    }
    if (variant_ == Variant::Media && OnHeadersReceived) OnHeadersReceived(*this);
  }

  bool result = true;
  // HEAD answers, 204 and 304 carry no body, so nothing is read and a kept connection stays
  // usable.
  if (method != "HEAD" && ResultCode != 204 && ResultCode != 304) {
    if (variant_ == Variant::Streaming && BodyToEvent) {
      ReadBodyToEvent();
    } else if (TransferEncoding == kIdentity) {
      result = ReadIdentity(size);
    } else if (TransferEncoding == kChunked) {
      result = ReadChunked();
    } else {
      result = ReadUnknown();
      toClose = true;  // the body ended with the connection
    }
  }

  if (toClose || !result) {
    Sock->Close();
    AliveHost.clear();
    AlivePort.clear();
  }
  // Cookies from the head are learnt even when the body read failed.
  TakeCookies(u.host);
  return result;
}

bool HttpClientCore::ReadUnknown() {
  // With BodyToCaller, Update writes packets to BodyStream, while Upload and Media pass them to
  // the socket's OnDataReceived. Every other case appends to Document.
  const bool toCaller = BodyToCaller && (variant_ == Variant::Upload || variant_ == Variant::Media);
  const bool toStream = BodyToCaller && variant_ == Variant::Update;
  for (;;) {
    std::string packet = Sock->RecvPacket(Timeout);
    // Any error ends the loop, the peer's close (Reset) included.
    if (Sock->LastError() != net::NetError::None) break;
    if (toStream) {
      // A stream that stops taking data (a full disk, a size limit) fails the read.
      if (BodyStream) BodyStream->write(packet.data(), static_cast<std::streamsize>(packet.size()));
      if (BodyStream && BodyStream->fail()) return false;
    } else if (toCaller) {
      if (Sock->OnDataReceived) Sock->OnDataReceived(*Sock, packet.data(), static_cast<int64_t>(packet.size()));
    } else {
      Document += packet;
    }
  }
  // Only the peer's close ends such a body; a timeout or abort leaves it incomplete.
  if (Sock->LastError() == net::NetError::Reset) {
    Sock->ClearError();
    return true;
  }
  return false;
}

bool HttpClientCore::ReadIdentity(int64_t size) {
  DownloadSize = size;
  // A length of 0 needs no read, but DownloadSize still records it.
  if (size < 1) return true;
  const bool toStream = (BodyToCaller && variant_ != Variant::Streaming) || (BodyToStream && variant_ == Variant::Streaming);
  if (toStream) return Sock->RecvBufferToStream(BodyStream, size, Timeout);
  return Sock->RecvBufferToString(Document, size, Timeout);
}

bool HttpClientCore::ReadChunked() {
  const bool toStream = (BodyToCaller && variant_ != Variant::Streaming) || (BodyToStream && variant_ == Variant::Streaming);
  for (;;) {
    std::string line = Sock->RecvLine(Timeout);
    if (Sock->LastError() != net::NetError::None) return false;
    line = Trim(line);
    // Chunk extensions after ";" or a blank are ignored, so "1a;x=y" reads size 26.
    std::string hex = line.substr(0, line.find_first_of(" ;"));
    if (hex.empty()) continue;  // the line break that ends a chunk's data
    int64_t size = 0;
    if (!ParseChunkSize(hex, size)) return false;
    if (size == 0) {
      // Trailer lines up to the empty one, so a kept connection starts clean.
      for (std::string t = Sock->RecvLine(Timeout); !t.empty(); t = Sock->RecvLine(Timeout)) {
      }
      // The trailer loop stops at the first empty line. Any error it leaves is cleared, and the
      // body still counts as complete.
      Sock->ClearError();
      return true;
    }
    bool ok = toStream ? Sock->RecvBufferToStream(BodyStream, size, Timeout)
                       : Sock->RecvBufferToString(Document, size, Timeout);
    if (!ok) return false;
  }
}

bool HttpClientCore::ReadBodyToEvent() {
  for (;;) {
    std::string packet = Sock->RecvPacket(Timeout);
    bool error = Sock->LastError() != net::NetError::None;
    bool abort = false;
    // On error the callback gets one empty string as the end. Setting abort stops the reading
    // earlier.
    if (OnBodyData) OnBodyData(*this, error ? std::string() : packet, abort);
    if (abort || error) break;
  }
  if (Sock->LastError() == net::NetError::Reset) Sock->ClearError();
  // Always succeeds: an abort or error only ends the body.
  return true;
}

}  // namespace mirvanel
