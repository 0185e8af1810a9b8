/*
 * Serves fixed answers on a loopback port from one background thread. The constructor builds a TLS
 * context when asked, binds a kernel-chosen port and then starts run(). run accepts one connection
 * at a time and hands it to handle, which reads the request head, takes the path, records it and
 * looks up its answer. serve and requests share answers_ and requests_ with that thread under
 * mutex_. The destructor sets stop_ and joins before closing the listener.
 */
#include "tests/updater/TestWebServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace mirvanel::test {
namespace {

// Set once by MakeCertificate; an empty g_certFile means no certificate has been made yet.
std::string g_certFile, g_keyFile;

// No config database is used; issuer and subject are both cert, as it is self-signed. The
// extension goes at the end (-1), and the certificate keeps its own copy, so ext is freed here.
void AddExtension(X509* cert, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) throw std::runtime_error("certificate extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

void MakeCertificate(const std::string& folder) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* cert = X509_new();
  // X.509 versions count from zero: 2 means v3, which extensions require.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  // Valid from one hour back until 24 hours ahead.
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 3600L * 24);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(cert, name);
  AddExtension(cert, NID_basic_constraints, "critical,CA:TRUE");
  AddExtension(cert, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  X509_sign(cert, key, EVP_sha256());

  g_certFile = folder + "/cert.pem";
  g_keyFile = folder + "/key.pem";
  FILE* f = std::fopen(g_certFile.c_str(), "w");
  PEM_write_X509(f, cert);
  std::fclose(f);
  f = std::fopen(g_keyFile.c_str(), "w");
  PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(f);
  X509_free(cert);
  EVP_PKEY_free(key);
}

// Repeats partial writes until all bytes are out; false on the first write that returns zero or
// less. Without ssl it uses send with MSG_NOSIGNAL, so a closed peer gives an error rather than
// SIGPIPE.
bool SendAll(SSL* ssl, int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    long n = ssl ? SSL_write(ssl, data.data() + done, static_cast<int>(data.size() - done))
                 : send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

void TestWebServer::TrustTestCertificate() {
  // Runs once per process; later calls return here.
  if (!g_certFile.empty()) return;
  // A client that gives up mid-handshake must not end the test process.
  signal(SIGPIPE, SIG_IGN);
  const char* tmp = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp; mkdtemp fills in the XXXXXX in place.
  std::string folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/mirvanel-cert-XXXXXX";
  if (!mkdtemp(folder.data())) throw std::runtime_error("mkdtemp");
  MakeCertificate(folder);
  setenv("SSL_CERT_FILE", g_certFile.c_str(), 1);
  // Removed at exit by the test's TMPDIR; nothing secret in it.
}

TestWebServer::TestWebServer(bool tls) : tls_(tls) {
  if (tls_) {
    TrustTestCertificate();
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (SSL_CTX_use_certificate_file(ctx, g_certFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, g_keyFile.c_str(), SSL_FILETYPE_PEM) != 1)
      throw std::runtime_error("server certificate");
    ctx_ = ctx;
  }
  // addr.sin_port stays 0, so bind picks a free port.
  listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  // getsockname reads back the port the kernel chose, for base().
  if (bind(listen_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(listen_, 16) != 0 ||
      getsockname(listen_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
    throw std::runtime_error("listen");
  port_ = ntohs(addr.sin_port);
  // Started last, once listen_, port_ and ctx_ are ready.
  thread_ = std::thread([this] { run(); });
}

// run checks stop_ at least every 50 ms, so the join ends soon; the listener is closed only after
// run has stopped polling it.
TestWebServer::~TestWebServer() {
  stop_ = true;
  thread_.join();
  close(listen_);
  if (ctx_) SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
}

// A later answer for the same path replaces the earlier one.
void TestWebServer::serve(const std::string& path, Served answer) {
  std::lock_guard lock(mutex_);
  answers_[path] = std::move(answer);
}

std::string TestWebServer::base() const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_);
}

std::vector<std::string> TestWebServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void TestWebServer::run() {
  while (!stop_) {
    pollfd p{listen_, POLLIN, 0};
    if (poll(&p, 1, 50) != 1) continue;
    int fd = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // 5 s send and receive timeouts keep a stalled client from holding the only server thread.
    timeval tv{5, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    handle(fd);
    close(fd);
  }
}

void TestWebServer::handle(int fd) {
  SSL* ssl = nullptr;
  if (tls_) {
    ssl = SSL_new(static_cast<SSL_CTX*>(ctx_));
    SSL_set_fd(ssl, fd);
    // A failed handshake drops the connection without recording a request.
    if (SSL_accept(ssl) != 1) {
      SSL_free(ssl);
      return;
    }
  }
  std::string head;
  char buf[4096];
  // Reads until the blank line ending the head, or 64 KiB; any body is ignored.
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
    long n = ssl ? SSL_read(ssl, buf, sizeof buf) : recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    head.append(buf, static_cast<size_t>(n));
  }
  std::string path;
  // The text between the first and second spaces: "GET /list HTTP/1.1" gives "/list". With no
  // second space, everything after the first is taken.
  if (auto sp = head.find(' '); sp != std::string::npos) path = head.substr(sp + 1, head.find(' ', sp + 1) - sp - 1);
  // Paths with no answer get 404.
  Served answer{404, "not here", false};
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(path);
    if (auto it = answers_.find(path); it != answers_.end()) answer = it->second;
  }
  // Streamed in 64 KiB blocks: generated 100000 sends 65536, then 34464. With lengthUnknown there
  // is no Content-Length, and the close marks the end.
  if (answer.generated > 0) {
    std::string head = "HTTP/1.0 " + std::to_string(answer.status) + " X\r\n";
    if (!answer.lengthUnknown) head += "Content-Length: " + std::to_string(answer.generated) + "\r\n";
    bool ok = SendAll(ssl, fd, head + "Connection: close\r\n\r\n");
    const std::string block(65536, 'x');
    for (std::int64_t left = answer.generated; ok && left > 0; left -= static_cast<std::int64_t>(block.size()))
      ok = SendAll(ssl, fd, left < static_cast<std::int64_t>(block.size()) ? block.substr(0, left) : block);
    if (ssl) {
      // close_notify is sent only after a complete body.
      if (ok) SSL_shutdown(ssl);
      SSL_free(ssl);
    }
    return;
  }
  // The head still announces the full length; a 10-byte body sends 5. No close_notify follows, so
  // the client sees the connection cut.
  std::string body = answer.cutShort ? answer.body.substr(0, answer.body.size() / 2) : answer.body;
  std::string reply = "HTTP/1.0 " + std::to_string(answer.status) + " X\r\nContent-Length: " +
                      std::to_string(answer.body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  SendAll(ssl, fd, reply);
  if (ssl) {
    if (!answer.cutShort) SSL_shutdown(ssl);
    SSL_free(ssl);
  }
}

}  // namespace mirvanel::test
