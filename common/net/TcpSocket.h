// Blocking TCP connection with timeouts, line and buffer I/O, TLS, and an abort
// that another thread may call to release a blocked call at once. The HTTP
// clients and the loopback servers are written on it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

typedef struct ssl_st SSL;
typedef struct ssl_ctx_st SSL_CTX;

namespace mirvanel::net {

// Why the last call failed. A peer that closes the connection reads as Reset,
// as a reset does: both end an unknown-length body normally.
enum class NetError {
  None = 0,
  Timeout,
  Reset,
  Aborted,
  Resolve,
  Connect,
  Tls,
  LineTooLong,
  Proxy,
  Other,
};

const char* NetErrorText(NetError e);

// Cap on a line read by RecvLine: header lines come from hosts we do not control.
constexpr size_t kMaxLineLength = 64 * 1024;

class TcpSocket {
public:
  TcpSocket();
  ~TcpSocket();
  TcpSocket(const TcpSocket&) = delete;
  TcpSocket& operator=(const TcpSocket&) = delete;

  // Called for every chunk of a body read by RecvBufferToStream, and by the HTTP
  // clients for every packet of a body they do not store.
  std::function<void(TcpSocket& sender, const char* data, int64_t length)> OnDataReceived;

  // HTTPS through a proxy: when a tunnel host is set, Connect goes to the tunnel
  // and asks it with CONNECT for the real target.
  std::string TunnelHost, TunnelPort = "8080", TunnelUser, TunnelPass;

  // Resolves and connects within timeoutMs; localIp "0.0.0.0" or empty binds any.
  bool Connect(const std::string& host, const std::string& port, int timeoutMs,
               const std::string& localIp = "0.0.0.0");
  // TLS client handshake with SNI, host-name check and certificate
  // verification against the default trust store (SSL_CERT_FILE honoured).
  bool StartTls(const std::string& hostName, int timeoutMs);
  // TLS server handshake for our own test servers.
  bool AcceptTls(const std::string& certFile, const std::string& keyFile, int timeoutMs);

  // Listening side: binds ip:port (port "0" picks a free one) and listens.
  bool Listen(const std::string& ip, const std::string& port, int backlog = 64);
  // Waits for a connection; false on timeout, abort or error.
  bool Accept(TcpSocket& into, int timeoutMs);
  int LocalPort() const;
  std::string PeerAddress() const;

  bool SendBuffer(const char* data, int64_t length, int timeoutMs = 90000);
  bool SendString(std::string_view text, int timeoutMs = 90000) {
    return SendBuffer(text.data(), static_cast<int64_t>(text.size()), timeoutMs);
  }
  // A line without its end (CR LF, LF or CR); empty with LastError set on failure.
  std::string RecvLine(int timeoutMs, size_t maxLength = kMaxLineLength);
  // Exactly length bytes, or fewer with LastError set.
  std::string RecvBuffer(int64_t length, int timeoutMs);
  // Whatever arrives next (at least one byte), or empty with LastError set.
  std::string RecvPacket(int timeoutMs);
  // Reads length bytes in chunks of 65536, each to OnDataReceived and then to
  // the stream (either may be absent); false too when the stream fails.
  bool RecvBufferToStream(std::ostream* stream, int64_t length, int timeoutMs);
  // The same, appending to a string.
  bool RecvBufferToString(std::string& out, int64_t length, int timeoutMs);
  // True when a byte (or the peer's close) can be read within timeoutMs.
  bool CanRead(int timeoutMs);

  void SetLinger(bool on, int seconds);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  bool IsTls() const { return ssl_ != nullptr; }

  // Safe from any thread: the blocked call (and every later one until Close or
  // ResetAbort) returns with NetError::Aborted.
  void Abort();
  void ResetAbort();
  bool Aborted() const { return aborted_.load(); }

  NetError LastError() const { return lastError_; }
  void ClearError() { lastError_ = NetError::None; }
  std::string LastErrorText() const { return errorText_; }

private:
  enum class Wait { Read, Write };
  bool WaitFor(Wait what, int timeoutMs);
  int64_t RawRead(char* buf, int64_t max, int timeoutMs);
  bool FillBuffer(int timeoutMs);
  bool Fail(NetError e, std::string text = {});
  bool ConnectDirect(const std::string& host, const std::string& port, int timeoutMs,
                     const std::string& localIp);
  bool TunnelThrough(const std::string& host, const std::string& port, int timeoutMs);
  bool Handshake(bool server, int timeoutMs);
  void TakeSkippedLf();
  bool RecvChunks(int64_t length, int timeoutMs, const std::function<bool(const std::string&)>& sink);

  int fd_ = -1;
  int wakeFd_ = -1;  // eventfd that Abort signals
  std::atomic<bool> aborted_{false};
  SSL* ssl_ = nullptr;
  SSL_CTX* ctx_ = nullptr;
  std::string in_;      // received, not yet consumed
  size_t inPos_ = 0;
  bool skipLf_ = false; // a line ended in CR; a following LF belongs to it
  NetError lastError_ = NetError::None;
  std::string errorText_;
};

}  // namespace mirvanel::net
