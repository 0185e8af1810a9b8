// https against a local TLS server with a self-signed certificate, directly
// and through a CONNECT proxy. The certificates in certs/ were made with
//   openssl req -x509 -newkey rsa:2048 -nodes -days 36500 -subj /CN=localhost
//     -addext subjectAltName=DNS:localhost,IP:127.0.0.1
// (and the same for elsewhere.example); tests trust them through SSL_CERT_FILE.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "common/httpupload/THTTPSend2.h"
#include "common/net/TcpSocket.h"
#include "tests/support/TestSupport.h"
#include "tests/wire/ScriptedServer.h"

namespace mirvanel {
namespace {

using test::RawRequest;
using test::ScopedEnv;
using test::ScriptedServer;

const std::string kCerts = MIRVANEL_WIRE_CERTS;
const std::string kCert = kCerts + "/loopback.pem";
const std::string kKey = kCerts + "/loopback.key";

ScriptedServer::Script Hello() {
  return [](ScriptedServer& s, net::TcpSocket& c) {
    RawRequest r;
    if (s.ReadRequest(c, r)) c.SendString("HTTP/1.0 200 OK\r\nContent-Length: 6\r\n\r\nsecret");
  };
}

TEST(Tls, ASelfSignedCertificateIsRefusedUnlessTrusted) {
  ScriptedServer server(Hello(), true, kCert, kKey);
  const std::string port = std::to_string(server.Port());
  {
    ScopedEnv none("SSL_CERT_FILE", (kCerts + "/elsewhere.pem").c_str());  // trusts something else only
    httpupload::THTTPSend2 http;
    EXPECT_FALSE(http.HTTPMethod("GET", "https://127.0.0.1:" + port + "/"));
    EXPECT_EQ(http.Sock->LastError(), net::NetError::Tls);
    EXPECT_EQ(http.ResultCode, 500);
    EXPECT_TRUE(http.Document.empty());
  }
  ScopedEnv trust("SSL_CERT_FILE", kCert.c_str());
  for (const char* host : {"127.0.0.1", "localhost"}) {
    httpupload::THTTPSend2 http;
    ASSERT_TRUE(http.HTTPMethod("GET", std::string("https://") + host + ":" + port + "/x")) << host
        << ": " << http.Sock->LastErrorText();
    EXPECT_EQ(http.ResultCode, 200);
    EXPECT_EQ(http.Document, "secret");
  }
  EXPECT_EQ(server.Requests().at(0).Header("Host"), "127.0.0.1:" + port);
}

TEST(Tls, ATrustedCertificateForAnotherNameIsRefused) {
  ScriptedServer server(Hello(), true, kCerts + "/elsewhere.pem", kCerts + "/elsewhere.key");
  ScopedEnv trust("SSL_CERT_FILE", (kCerts + "/elsewhere.pem").c_str());
  httpupload::THTTPSend2 http;
  EXPECT_FALSE(http.HTTPMethod("GET", server.Url()));
  EXPECT_EQ(http.Sock->LastError(), net::NetError::Tls);
}

// A proxy that answers CONNECT itself and then plays the target: to the
// client this is a tunnel to a TLS server with the target's certificate.
TEST(Tls, HttpsGoesThroughAProxyTunnel) {
  std::string connectHead;
  ScriptedServer proxy([&connectHead](ScriptedServer& s, net::TcpSocket& c) {
    RawRequest r;
    if (!s.ReadHead(c, r)) return;
    connectHead = r.head;
    if (r.Header("Proxy-Authorization") != "Basic cHU6cHA=") {
      c.SendString("HTTP/1.0 407 Proxy Authentication Required\r\n\r\n");
      return;
    }
    c.SendString("HTTP/1.0 200 Connection established\r\n\r\n");
    if (!c.AcceptTls(kCert, kKey, 5000)) return;
    RawRequest inner;
    if (s.ReadRequest(c, inner)) c.SendString("HTTP/1.0 200 OK\r\nContent-Length: 9\r\n\r\ntunnelled");
  });
  ScopedEnv trust("SSL_CERT_FILE", kCert.c_str());
  httpupload::THTTPSend2 http;
  http.ProxyHost = "127.0.0.1";
  http.ProxyPort = std::to_string(proxy.Port());
  http.ProxyUser = "pu";
  http.ProxyPass = "pp";
  ASSERT_TRUE(http.HTTPMethod("GET", "https://127.0.0.1:4443/in?x")) << http.Sock->LastErrorText();
  EXPECT_EQ(http.Document, "tunnelled");
  EXPECT_EQ(connectHead.substr(0, connectHead.find("\r\n")), "CONNECT 127.0.0.1:4443 HTTP/1.0");
  RawRequest inner = proxy.Requests().at(1);
  // Inside the tunnel the request is an ordinary one: no absolute URI, no proxy credentials.
  EXPECT_EQ(inner.Lines().at(0), "GET /in?x HTTP/1.0");
  EXPECT_EQ(inner.Header("Proxy-Authorization"), "");

  http.ProxyPass = "wrong";
  EXPECT_FALSE(http.HTTPMethod("GET", "https://127.0.0.1:4443/in"));
  EXPECT_EQ(http.Sock->LastError(), net::NetError::Proxy);
  EXPECT_EQ(http.ResultCode, 500);
}

// Many servers close without TLS's own closing message. Such a close still
// ends a body of unknown length (as a plain close does), while a body of known
// length cut by it stays a failure.
TEST(Tls, AServersCloseEndsABodyOfUnknownLength) {
  struct Case {
    const char* reply;
    bool ok;
  } cases[] = {
      {"HTTP/1.0 200 OK\r\n\r\nsecret", true},
      {"HTTP/1.0 200 OK\r\nContent-Length: 9\r\n\r\nsecret", false},
  };
  ScopedEnv trust("SSL_CERT_FILE", kCert.c_str());
  for (const Case& c : cases) {
    ScriptedServer server(
        [&c](ScriptedServer& s, net::TcpSocket& conn) {
          RawRequest r;
          if (s.ReadRequest(conn, r)) conn.SendString(c.reply);
        },
        true, kCert, kKey);
    httpupload::THTTPSend2 http;
    http.Timeout = 5000;
    EXPECT_EQ(http.HTTPMethod("GET", server.Url()), c.ok) << c.reply << ": " << http.Sock->LastErrorText();
    EXPECT_EQ(http.Document, "secret") << c.reply;
  }
}

// Writing to a TLS peer that has gone makes OpenSSL's write(2) raise SIGPIPE,
// whose default action would end the whole program (host and plug-ins alike).
// The first write after the peer's reset reports the reset; the ones after it
// meet a shut socket, which is where the signal comes from.
TEST(Tls, WritingToAPeerThatHasGoneFailsWithoutKillingTheProcess) {
  net::TcpSocket listener;
  ASSERT_TRUE(listener.Listen("127.0.0.1", "0"));
  std::thread server([&] {
    net::TcpSocket c;
    if (listener.Accept(c, 5000) && c.AcceptTls(kCert, kKey, 5000)) c.Close();
  });
  ScopedEnv trust("SSL_CERT_FILE", kCert.c_str());
  net::TcpSocket client;
  ASSERT_TRUE(client.Connect("127.0.0.1", std::to_string(listener.LocalPort()), 5000));
  ASSERT_TRUE(client.StartTls("127.0.0.1", 5000)) << client.LastErrorText();
  server.join();
  std::string block(4096, 'x');
  int failures = 0;
  for (int i = 0; i < 6; ++i) {
    if (!client.SendBuffer(block.data(), static_cast<int64_t>(block.size()), 1000)) ++failures;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_GE(failures, 2);
}

}  // namespace
}  // namespace mirvanel
