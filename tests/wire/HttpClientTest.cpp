// The HTTP client family against a loopback server that records raw requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <thread>

#include "common/THTTPSend.h"
#include "common/httpmedia/THTTPSend2.h"
#include "common/httpstream/THTTPSend2.h"
#include "common/httpupload/THTTPSend2.h"
#include "tests/wire/ScriptedServer.h"

namespace mirvanel {
namespace {

using test::RawRequest;
using test::ScriptedServer;

// Answers every request on a connection with the same fixed bytes, then closes.
ScriptedServer::Script Answer(std::string reply) {
  // Reads one request and answers only if it came in whole; the connection ends when the script
  // returns.
  return [reply](ScriptedServer& s, net::TcpSocket& c) {
    RawRequest r;
    if (s.ReadRequest(c, r)) c.SendString(reply);
  };
}

// The body is two bytes, matching the announced length.
const char kOk[] = "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok";

TEST(HttpClient, GetHeadIsWrittenInTheFixedOrderWithContentLengthZero) {
  ScriptedServer server(Answer(kOk));
  httpupload::THTTPSend2 http;
  http.Headers.push_back("X-Mine: 1");
  http.Cookies.push_back("sid=abc");
  http.KeepAlive = false;
  // The head lines come in a fixed order with the caller's headers last. The URL's credentials
  // become an Authorization line and stay out of Host. The lowercase method is sent in capitals,
  // and KeepAlive false gives Connection: close.
  ASSERT_TRUE(http.HTTPMethod("get", "http://user:pw@127.0.0.1:" + std::to_string(server.Port()) + "/a?b=1"));
  EXPECT_EQ(http.ResultCode, 200);
  EXPECT_EQ(http.Document, "ok");
  const std::string port = std::to_string(server.Port());
  EXPECT_EQ(server.Requests().at(0).head,
            "GET /a?b=1 HTTP/1.0\r\n"
            "Host: 127.0.0.1:" + port + "\r\n"
            "Authorization: Basic dXNlcjpwdw==\r\n"
            "Connection: close\r\n"
            "Cookie: sid=abc\r\n"
            "User-Agent: Mozilla/4.0 (compatible; Synapse)\r\n"
            "Content-Length: 0\r\n"
            "X-Mine: 1\r\n"
            "\r\n");
  // The request's own headers and body are gone; the response's are in their place.
  EXPECT_EQ(http.Headers.front(), "HTTP/1.0 200 OK");
  // The last response line kept is the empty line that ended the head.
  EXPECT_EQ(http.Headers.back(), "");
}

TEST(HttpClient, PostCarriesTypeAndBody) {
  ScriptedServer server(Answer(kOk));
  httpupload::THTTPSend2 http;
  http.MimeType = "text/xml";
  http.Document = "<x/>";
  ASSERT_TRUE(http.HTTPMethod("POST", server.Url("/rpc")));
  RawRequest r = server.Requests().at(0);
  EXPECT_EQ(r.Header("Content-Type"), "text/xml");
  // Content-Length counts the four bytes of Document.
  EXPECT_EQ(r.Header("Content-Length"), "4");
  EXPECT_EQ(r.body, "<x/>");
  EXPECT_EQ(http.MimeType, "text/html");  // cleared, and the reply named none
}

TEST(HttpClient, RangeLines) {
  struct Case {
    int64_t start, end;
    const char* expected;
  } cases[] = {
      {100, 0, "bytes=100-"},
      {0, 99, "bytes=0-99"},
      {0, 0, ""},
      {5000000000LL, 5000000099LL, "bytes=5000000000-5000000099"},
  };
  // An end of 0 means an open-ended range. A start and end both 0 leave Range empty. Values past
  // 32 bits are written in full.
  for (const Case& c : cases) {
    ScriptedServer server(Answer(kOk));
    httpupload::THTTPSend2 http;
    http.RangeStart = c.start;
    http.RangeEnd = c.end;
    ASSERT_TRUE(http.HTTPMethod("GET", server.Url()));
    EXPECT_EQ(server.Requests().at(0).Header("Range"), c.expected) << c.start << "-" << c.end;
    EXPECT_EQ(http.RangeStart, 0);  // a range holds for one request
  }
}

TEST(HttpClient, UploadModeWritesOnlyTheHeadBeforeTheEvent) {
  ScriptedServer server([](ScriptedServer& s, net::TcpSocket& c) {
    RawRequest r;
    if (!s.ReadHead(c, r)) return;
    // The body must come after the head; the server echoes it back so the test can compare.
    std::string body = c.RecvBuffer(5000, 10000);
    c.SendString("HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  });
  httpupload::THTTPSend2 http;
  http.UploadMode = true;
  http.UploadLength = 5000;
  bool headSeenFirst = false;
  // In upload mode the client writes only the head, announcing UploadLength. It then calls
  // OnUploadBody, which writes the body itself through the sender's socket and reports a failed
  // write through abort.
  http.OnUploadBody = [&](HttpClientCore& sender, bool& abort) {
    // The server has read the head (and only the head) by now.
    for (int i = 0; i < 500 && server.Requests().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // True only if the server recorded the head, within five seconds of polling, before the body
    // was written.
    headSeenFirst = !server.Requests().empty();
    abort = !sender.Sock->SendString(std::string(5000, 'u'));
  };
  ASSERT_TRUE(http.HTTPMethod("POST", server.Url()));
  EXPECT_TRUE(headSeenFirst);
  EXPECT_EQ(server.Requests().at(0).Header("Content-Length"), "5000");
  EXPECT_EQ(http.Document, std::string(5000, 'u'));
}

TEST(HttpClient, AbortedUploadGivesFalseAnd500WithoutReadingAReply) {
  ScriptedServer server([](ScriptedServer& s, net::TcpSocket& c) {
    RawRequest r;
    if (s.ReadHead(c, r)) c.SendString(kOk);
  });
  httpupload::THTTPSend2 http;
  http.UploadMode = true;
  http.UploadLength = 10;
  // Setting abort ends the call with false and ResultCode 500; no reply is read even though the
  // server has one ready.
  http.OnUploadBody = [](HttpClientCore&, bool& abort) { abort = true; };
  EXPECT_FALSE(http.HTTPMethod("POST", server.Url()));
  EXPECT_EQ(http.ResultCode, 500);
  EXPECT_TRUE(http.Document.empty());
}

TEST(HttpClient, AbortFromAnotherThreadReleasesABlockedRead) {
  ScriptedServer server([](ScriptedServer& s, net::TcpSocket& c) {
    RawRequest r;
    s.ReadRequest(c, r);
    while (!s.Stopping() && !c.CanRead(50)) {
    }  // stall: never answer
  });
  httpupload::THTTPSend2 http;
  http.Timeout = 600000;  // only the abort can end this call in time
  std::thread aborter([&] {
    while (server.Requests().empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    http.Abort();
  });
  EXPECT_FALSE(http.HTTPMethod("GET", server.Url()));
  aborter.join();
  EXPECT_EQ(http.ResultCode, 500);
  // The socket's last error tells an abort apart from a timeout or a refused connection.
  EXPECT_EQ(http.Sock->LastError(), net::NetError::Aborted);
}

TEST(HttpClient, BodyEndingsDecideSuccess) {
  struct Case {
    const char* name;
    std::string reply;
    bool holdOpen;  // keep the connection open after the reply (a timeout ends it)
    bool ok;
    const char* body;
  } cases[] = {
      {"unknown length ended by close", "HTTP/1.0 200 OK\r\n\r\nhello", false, true, "hello"},
      {"unknown length ended by timeout", "HTTP/1.0 200 OK\r\n\r\nhello", true, false, "hello"},
      {"identity complete", "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello", true, true, "hello"},
      {"identity cut short", "HTTP/1.0 200 OK\r\nContent-Length: 9\r\n\r\nhello", false, false, "hello"},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;x=y\r\nhello\r\n6\r\n world\r\n0\r\n\r\n", true,
       true, "hello world"},
      {"chunked cut short", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel", false, false, "hel"},
      {"chunk size not a number", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n", false,
       false, ""},
      {"chunk size past 64 bits", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n10000000000000005\r\nhello\r\n0\r\n\r\n",
       false, false, ""},
      {"no status line", "just text\nmore", false, true, "just text\r\nmore"},
      {"LF-only head", "HTTP/1.0 200 OK\nContent-Length: 2\n\nok", true, true, "ok"},
      {"CR-only head", "HTTP/1.0 200 OK\rContent-Length: 2\r\rok", true, true, "ok"},
  };
  // A body of unknown length succeeds only when the peer closes; ending by timeout fails but keeps
  // what arrived. A declared length succeeds once met, even on an open connection. Chunk
  // extensions after ';' are ignored. A chunk size that is not hex, or overflows 64 bits, fails
  // with nothing kept. A reply with no status line is taken whole as the body, its lines rejoined
  // with CRLF. Heads ended by LF or CR alone are read like CRLF heads.
  for (const Case& c : cases) {
    ScriptedServer server([&c](ScriptedServer& s, net::TcpSocket& conn) {
      RawRequest r;
      if (!s.ReadRequest(conn, r)) return;
      conn.SendString(c.reply);
      if (c.holdOpen)
        while (!s.Stopping() && !conn.CanRead(50)) {
        }
    });
    httpupload::THTTPSend2 http;
    // Kept short so the cases that end by timeout finish quickly.
    http.Timeout = 400;
    EXPECT_EQ(http.HTTPMethod("GET", server.Url()), c.ok) << c.name;
    EXPECT_EQ(http.Document, c.body) << c.name;
  }
}

TEST(HttpClient, StatusLineDecoding) {
  struct Case {
    const char* line;
    int code;
    const char* text;
  } cases[] = {
      {"HTTP/1.0 200 OK", 200, "OK"},
      {"HTTP/1.1 404 Not Found ", 404, "Not Found"},
      {"HTTP/1.0 503", 503, ""},
      {"HTTP/1.0 abc def", 0, "def"},
      {"http/1.0 302 Moved", 302, "Moved"},
  };
  // A trailing space is trimmed from the reason, and a missing reason gives an empty one. A code
  // that is not a number gives 0, with the text after it kept. The protocol name is matched
  // without regard to case.
  for (const Case& c : cases) {
    ScriptedServer server(Answer(std::string(c.line) + "\r\nContent-Length: 0\r\n\r\n"));
    httpupload::THTTPSend2 http;
    ASSERT_TRUE(http.HTTPMethod("GET", server.Url())) << c.line;
    EXPECT_EQ(http.ResultCode, c.code) << c.line;
    EXPECT_EQ(http.ResultString, c.text) << c.line;
  }
}

TEST(HttpClient, HeadAnd204And304ReadNoBody) {
  struct Case {
    const char* method;
    const char* status;
  } cases[] = {{"HEAD", "200 OK"}, {"GET", "204 No Content"}, {"GET", "304 Not Modified"}};
  for (const Case& c : cases) {
    // Announces a body it never sends and keeps the connection: reading a body would time out.
    ScriptedServer server([&c](ScriptedServer& s, net::TcpSocket& conn) {
      RawRequest r;
      if (!s.ReadRequest(conn, r)) return;
      conn.SendString(std::string("HTTP/1.0 ") + c.status + "\r\nContent-Length: 10\r\n\r\n");
      while (!s.Stopping() && !conn.CanRead(50)) {
      }
    });
    httpupload::THTTPSend2 http;
    http.Timeout = 5000;
    // Success shows no body was read: reading the announced ten bytes would have run into the
    // timeout.
    EXPECT_TRUE(http.HTTPMethod(c.method, server.Url())) << c.method << " " << c.status;
    EXPECT_TRUE(http.Document.empty());
  }
}

TEST(HttpClient, KeepsAnHttp11ConnectionForTheNextRequest) {
  ScriptedServer server([](ScriptedServer& s, net::TcpSocket& c) {
    RawRequest r;
    while (s.ReadRequest(c, r)) c.SendString("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
  });
  httpupload::THTTPSend2 http;
  http.Protocol = "1.1";
  ASSERT_TRUE(http.HTTPMethod("GET", server.Url("/1")));
  ASSERT_TRUE(http.HTTPMethod("GET", server.Url("/2")));
  // With Protocol 1.1 the second request reused the first connection.
  EXPECT_EQ(server.Connections(), 1);
  EXPECT_EQ(server.Requests().size(), 2u);
  http.Sock->Close();  // the server serves one connection at a time

  // With "1.0" (the default) every request opens its own connection.
  httpupload::THTTPSend2 old;
  ASSERT_TRUE(old.HTTPMethod("GET", server.Url("/3")));
  EXPECT_EQ(server.Connections(), 2);
}

TEST(HttpClient, AKeptConnectionThePeerClosedIsOpenedAgain) {
  // Answers as HTTP/1.1 without "Connection: close" but closes all the same.
  ScriptedServer server(Answer("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"));
  httpupload::THTTPSend2 http;
  http.Protocol = "1.1";
  ASSERT_TRUE(http.HTTPMethod("GET", server.Url("/1")));
  // A non-empty AliveHost marks the connection as kept for the next request.
  EXPECT_FALSE(http.AliveHost.empty());
  for (int i = 0; i < 100 && !http.Sock->CanRead(10); ++i) {
  }  // the close has arrived
  // The peer has closed the kept socket. The client notices, connects again and still gets the
  // answer, so the server counts two connections.
  ASSERT_TRUE(http.HTTPMethod("GET", server.Url("/2")));
  EXPECT_EQ(http.Document, "ok");
  EXPECT_EQ(server.Connections(), 2);
}

TEST(HttpClient, InterimAnswersAreSkipped) {
  // Each reply starts with one or two 1xx answers that carry their own headers. All are passed
  // over, so Headers and ResultCode come from the final 200.
  for (std::string interim : {"HTTP/1.1 100 Continue\r\nX-Note: early\r\n\r\n",
                              "HTTP/1.1 103 Early Hints\r\nLink: </a.css>; rel=preload\r\n\r\n",
                              "HTTP/1.1 102 Processing\r\n\r\nHTTP/1.1 103 Early Hints\r\n\r\n"}) {
    ScriptedServer server(Answer(interim + "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok"));
    httpupload::THTTPSend2 http;
    http.Timeout = 2000;
    ASSERT_TRUE(http.HTTPMethod("GET", server.Url())) << interim;
    EXPECT_EQ(http.ResultCode, 200) << interim;
    EXPECT_EQ(http.Headers.front(), "HTTP/1.1 200 OK");
    EXPECT_EQ(http.Document, "ok");
  }
}

// A 103 before the 100 does not let the body go: a server that has not
// invited it yet would read it as the next request.
TEST(HttpClient, OnlyAHundredInvitesTheBody) {
  ScriptedServer server([](ScriptedServer& s, net::TcpSocket& c) {
    RawRequest r;
    if (!s.ReadHead(c, r)) return;
    c.SendString("HTTP/1.1 103 Early Hints\r\n\r\n");
    // Nothing may arrive before the invitation.
    bool early = c.CanRead(300);
    c.SendString("HTTP/1.1 100 Continue\r\n\r\n");
    std::string body = c.RecvBuffer(3, 10000);
    c.SendString("HTTP/1.1 200 OK\r\nContent-Length: " + std::string(early ? "5" : "3") +
                 "\r\nConnection: close\r\n\r\n" + (early ? "early" : body));
  });
  httpupload::THTTPSend2 http;
  http.Protocol = "1.1";
  // Status100 makes the client hold back this PUT's body until a 100 arrives.
  http.Status100 = true;
  http.Document = "abc";
  ASSERT_TRUE(http.HTTPMethod("PUT", server.Url()));
  EXPECT_EQ(http.ResultCode, 200);
  EXPECT_EQ(http.Document, "abc");
}

TEST(HttpClient, AContentLengthThatIsNoCountFailsTheExchange) {
  // Text, a sign, an empty value and trailing letters are each refused rather than read as a
  // partial number.
  for (std::string length : {"abc", "-5", "", "5x"}) {
    ScriptedServer server(Answer("HTTP/1.0 200 OK\r\nContent-Length: " + length + "\r\n\r\nhello"));
    httpupload::THTTPSend2 http;
    http.Timeout = 2000;
    EXPECT_FALSE(http.HTTPMethod("GET", server.Url())) << length;
  }
}

TEST(HttpClient, Http09SendsOnlyTheRequestLine) {
  ScriptedServer server([](ScriptedServer& s, net::TcpSocket& c) {
    std::string line = c.RecvLine(5000);
    RawRequest r;
    r.head = line + "\r\n";
    s.Record(r);
    c.SendString("<html>old</html>\n");
  });
  httpupload::THTTPSend2 http;
  http.Protocol = "0.9";
  http.Headers.push_back("X-Dropped: 1");
  // Protocol 0.9 sends the request line with no version and no header lines, the caller's
  // included. The reply has no status line, so ResultCode stays 0 and the whole reply, LF
  // rewritten as CRLF, is the body.
  ASSERT_TRUE(http.HTTPMethod("GET", server.Url("/page")));
  EXPECT_EQ(server.Requests().at(0).head, "GET /page\r\n");
  EXPECT_EQ(http.ResultCode, 0);  // no status line
  EXPECT_EQ(http.Document, "<html>old</html>\r\n");
}

TEST(HttpClient, ConnectionCloseInAnHttp11ReplyClosesIt) {
  ScriptedServer server([](ScriptedServer& s, net::TcpSocket& c) {
    RawRequest r;
    while (s.ReadRequest(c, r)) c.SendString("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 2\r\n\r\nok");
  });
  httpupload::THTTPSend2 http;
  http.Protocol = "1.1";
  ASSERT_TRUE(http.HTTPMethod("GET", server.Url()));
  // Connection: close in the reply clears AliveHost even under HTTP/1.1, so the next request
  // connects again.
  EXPECT_TRUE(http.AliveHost.empty());
  ASSERT_TRUE(http.HTTPMethod("GET", server.Url()));
  EXPECT_EQ(server.Connections(), 2);
}

TEST(HttpClient, HundredContinue) {
  // The server either invites the body or refuses it at once.
  for (bool invite : {true, false}) {
    ScriptedServer server([invite](ScriptedServer& s, net::TcpSocket& c) {
      RawRequest r;
      if (!s.ReadHead(c, r)) return;
      if (!invite) {
        c.SendString("HTTP/1.1 417 Expectation Failed\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        return;
      }
      c.SendString("HTTP/1.1 100 Continue\r\n\r\n");
      std::string body = c.RecvBuffer(3, 10000);
      c.SendString("HTTP/1.1 200 OK\r\nContent-Length: 3\r\nConnection: close\r\n\r\n" + body);
    });
    httpupload::THTTPSend2 http;
    http.Protocol = "1.1";
    http.Status100 = true;
    http.Document = "abc";
    // Either way the call succeeds: a refusal is still an answer, returned as ResultCode.
    ASSERT_TRUE(http.HTTPMethod("PUT", server.Url()));
    // Status100 adds this expectation to the head.
    EXPECT_EQ(server.Requests().at(0).Header("Expect"), "100-continue");
    if (invite) {
      EXPECT_EQ(http.ResultCode, 200);
      EXPECT_EQ(http.Document, "abc");
      // UploadSize counts the body bytes actually sent: three when invited, none after a refusal.
      EXPECT_EQ(http.UploadSize, 3);
    } else {
      EXPECT_EQ(http.ResultCode, 417);
      EXPECT_EQ(http.UploadSize, 0);
    }
  }
}

// A server that refuses the body at once but keeps the connection still
// expects the announced body before the next request. The body never comes,
// so the client must not send its next request on that connection.
TEST(HttpClient, ARefusedHandshakeDoesNotLeaveItsConnectionForTheNextRequest) {
  ScriptedServer server([](ScriptedServer& s, net::TcpSocket& c) {
    RawRequest r;
    while (s.ReadHead(c, r)) {
      if (r.Header("Expect") == "100-continue") {
        c.SendString("HTTP/1.1 413 Payload Too Large\r\nContent-Length: 0\r\n\r\n");
        // Reads the six announced bytes with a ten-second limit. Had the client reused this
        // connection, the start of its GET would be swallowed here as body. Because the client
        // closes it instead, the read fails, the script returns and the server can take the new
        // connection.
        c.RecvBuffer(std::stoll(r.Header("Content-Length")), 10000);
        if (c.LastError() != net::NetError::None) return;
      } else {
        c.SendString("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok");
      }
    }
  });
  httpupload::THTTPSend2 http;
  http.Protocol = "1.1";
  http.Status100 = true;
  http.Timeout = 5000;
  http.Document = "abcdef";
  ASSERT_TRUE(http.HTTPMethod("PUT", server.Url("/1")));
  EXPECT_EQ(http.ResultCode, 413);
  ASSERT_TRUE(http.HTTPMethod("GET", server.Url("/2")));
  EXPECT_EQ(http.Document, "ok");
  // The last recorded request is the GET itself, arriving as a request of its own on a fresh
  // connection.
  EXPECT_EQ(server.Requests().back().Lines().at(0), "GET /2 HTTP/1.1");
}

TEST(HttpClient, CookiesFollowTheHostThatSetThem) {
  ScriptedServer server([](ScriptedServer& s, net::TcpSocket& c) {
    RawRequest r;
    if (!s.ReadRequest(c, r)) return;
    std::string path = r.Lines().at(0);
    std::string reply = "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n";
    if (path.find("/login") != std::string::npos) {
      reply += "Set-Cookie: sid=s1; Path=/; HttpOnly\r\n";
      reply += "Set-Cookie: wide = w1 ; Domain=.example.com\r\n";  // not this host's domain: kept to this host
    }
    c.SendString(reply + "\r\n");
  });
  const std::string port = std::to_string(server.Port());
  httpupload::THTTPSend2 http;
  http.Cookies.push_back("mine=1");  // set by the caller: goes everywhere
  ASSERT_TRUE(http.HTTPMethod("GET", "http://127.0.0.1:" + port + "/login"));
  // Each Set-Cookie adds its name=value after the caller's cookies, with spaces around both
  // trimmed and attributes dropped.
  EXPECT_EQ(http.Cookies, (std::vector<std::string>{"mine=1", "sid=s1", "wide=w1"}));
  ASSERT_TRUE(http.HTTPMethod("GET", "http://127.0.0.1:" + port + "/again"));
  // localhost is a different host name, so only the caller's cookie goes there, even to the same
  // server.
  ASSERT_TRUE(http.HTTPMethod("GET", "http://localhost:" + port + "/elsewhere"));
  auto requests = server.Requests();
  EXPECT_EQ(requests.at(0).Header("Cookie"), "mine=1");
  // Cookies are joined with "; " on one line.
  EXPECT_EQ(requests.at(1).Header("Cookie"), "mine=1; sid=s1; wide=w1");
  EXPECT_EQ(requests.at(2).Header("Cookie"), "mine=1");
}

TEST(HttpClient, CookiesWithADomainReachItsOtherHosts) {
  // Through a proxy the client never resolves the names, so any host can be played here.
  ScriptedServer proxy([](ScriptedServer& s, net::TcpSocket& c) {
    RawRequest r;
    if (!s.ReadRequest(c, r)) return;
    std::string reply = "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n";
    if (r.Lines().at(0).find("/login") != std::string::npos)
      reply += "Set-Cookie: wide=w; Domain=.Example.com; Path=/\r\nSet-Cookie: narrow=n\r\n";
    c.SendString(reply + "\r\n");
  });
  httpupload::THTTPSend2 http;
  http.ProxyHost = "127.0.0.1";
  http.ProxyPort = std::to_string(proxy.Port());
  struct Case {
    const char* url;
    const char* cookie;
  } cases[] = {
      {"http://www.example.com/login", ""},
      {"http://www.example.com/a", "wide=w; narrow=n"},
      {"http://img.example.com/b", "wide=w"},
      {"http://example.com/c", "wide=w"},
      {"http://badexample.com/d", ""},
      {"http://example.org/e", ""},
  };
  for (const Case& c : cases) ASSERT_TRUE(http.HTTPMethod("GET", c.url)) << c.url;
  auto requests = proxy.Requests();
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(requests.at(i).Header("Cookie"), cases[i].cookie) << cases[i].url;
  // Removing a cookie from the list stops it everywhere.
  http.Cookies.erase(std::remove(http.Cookies.begin(), http.Cookies.end(), "wide=w"), http.Cookies.end());
  ASSERT_TRUE(http.HTTPMethod("GET", "http://img.example.com/f"));
  EXPECT_EQ(proxy.Requests().back().Header("Cookie"), "");
}

TEST(HttpClient, ProxiedRequestUsesAbsoluteUriAndBracketsIpv6Hosts) {
  ScriptedServer proxy(Answer(kOk));
  httpupload::THTTPSend2 http;
  http.ProxyHost = "127.0.0.1";
  http.ProxyPort = std::to_string(proxy.Port());
  http.ProxyUser = "pu";
  http.ProxyPass = "pp";
  // The client connects to the proxy, never to [::1]:8081.
  ASSERT_TRUE(http.HTTPMethod("GET", "http://[::1]:8081/x/y"));
  RawRequest r = proxy.Requests().at(0);
  // Through a proxy the request line holds the absolute URI and Host brackets the IPv6 address.
  // ProxyUser and ProxyPass become a Proxy-Authorization line.
  EXPECT_EQ(r.Lines().at(0), "GET http://[::1]:8081/x/y HTTP/1.0");
  EXPECT_EQ(r.Header("Host"), "[::1]:8081");
  EXPECT_EQ(r.Header("Proxy-Authorization"), "Basic cHU6cHA=");
}

TEST(HttpClient, RequestLineForms) {
  struct Case {
    const char* protocol;
    const char* path;
    bool addPort;
    const char* requestLine;
    const char* host;  // "" for the test server's own host:port
  } cases[] = {
      {"1.0", "/*", true, "OPTIONS * HTTP/1.0", ""},
      {"1.1", "/a%20b", true, "OPTIONS /a%20b HTTP/1.1", ""},
      {"1.0", "/", false, "OPTIONS / HTTP/1.0", "127.0.0.1"},
  };
  for (const Case& c : cases) {
    ScriptedServer server(Answer("HTTP/1.0 200 OK\r\nConnection: close\r\nContent-Length: 0\r\n\r\n"));
    httpupload::THTTPSend2 http;
    http.Protocol = c.protocol;
    http.AddPortNumberToHost = c.addPort;
    ASSERT_TRUE(http.HTTPMethod("OPTIONS", server.Url(c.path)));
    RawRequest r = server.Requests().at(0);
    EXPECT_EQ(r.Lines().at(0), c.requestLine);
    std::string host = *c.host ? c.host : "127.0.0.1:" + std::to_string(server.Port());
    EXPECT_EQ(r.Header("Host"), host);
  }
}

TEST(HttpClient, FailedConnectReturnsFalseAnd500) {
  net::TcpSocket probe;
  // Port 0 lets the system choose a free port; closing it leaves a port where connecting is
  // refused.
  ASSERT_TRUE(probe.Listen("127.0.0.1", "0"));
  std::string port = std::to_string(probe.LocalPort());
  probe.Close();  // nothing listens there now
  httpupload::THTTPSend2 http;
  EXPECT_FALSE(http.HTTPMethod("GET", "http://127.0.0.1:" + port + "/"));
  EXPECT_EQ(http.ResultCode, 500);
  // A failed connect leaves no kept connection behind.
  EXPECT_TRUE(http.AliveHost.empty());
}

TEST(HttpClient, BodyToCallerSendsKnownLengthsToTheStreamAndUnknownToTheEvent) {
  const std::string big(200000, 'b');
  struct Case {
    const char* name;
    std::string reply;
    bool toStream;
  } cases[] = {
      {"identity", "HTTP/1.0 200 OK\r\nContent-Length: 200000\r\n\r\n" + big, true},
      {"unknown", "HTTP/1.0 200 OK\r\n\r\n" + big, false},
  };
  for (const Case& c : cases) {
    ScriptedServer server(Answer(c.reply));
    httpupload::THTTPSend2 http;
    std::ostringstream stream;
    std::string seen;
    // With BodyToCaller every received piece goes to this socket event. Only a body of known
    // length is also written to BodyStream, and Document stays empty in both cases.
    http.Sock->OnDataReceived = [&](net::TcpSocket&, const char* data, int64_t n) { seen.append(data, size_t(n)); };
    http.BodyToCaller = true;
    http.BodyStream = &stream;
    ASSERT_TRUE(http.HTTPMethod("GET", server.Url())) << c.name;
    EXPECT_TRUE(http.Document.empty()) << c.name;
    EXPECT_EQ(seen, big) << c.name;
    EXPECT_EQ(stream.str(), c.toStream ? big : "") << c.name;
  }
}

// A stream that takes so many bytes and then no more, as a file on a full disk.
class FullAfter : public std::streambuf {
public:
  explicit FullAfter(std::streamsize room) : room_(room) {}

protected:
  // Takes at most the room left and reports how much it took; a short count makes the ostream mark
  // the write as failed.
  std::streamsize xsputn(const char*, std::streamsize n) override {
    std::streamsize taken = std::min(n, room_);
    room_ -= taken;
    return taken;
  }
  int_type overflow(int_type c) override {
    // Refuses once the room is used up, and always refuses EOF.
    if (room_ == 0 || traits_type::eq_int_type(c, traits_type::eof())) return traits_type::eof();
    --room_;
    return c;
  }

private:
  std::streamsize room_;
};

TEST(HttpClient, ABodyTheStreamCannotTakeFailsTheRequest) {
  const std::string big(200000, 'b');
  struct Case {
    const char* name;
    std::string reply;
  } cases[] = {
      {"identity", "HTTP/1.0 200 OK\r\nContent-Length: 200000\r\n\r\n" + big},
      {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n30d40\r\n" + big + "\r\n0\r\n\r\n"},
  };
  for (const Case& c : cases) {
    ScriptedServer server(Answer(c.reply));
    // Room for half the body: a write that comes up short must fail the request, whether the body
    // is sized or sent as one chunk.
    FullAfter full(100000);
    std::ostream stream(&full);
    httpupload::THTTPSend2 http;
    http.BodyToCaller = true;
    http.BodyStream = &stream;
    EXPECT_FALSE(http.HTTPMethod("GET", server.Url())) << c.name;
  }
}

TEST(HttpClient, ChunkedBodiesGoToTheStreamChunkByChunk) {
  ScriptedServer server(Answer("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
                               "3\r\nabc\r\n2\r\nde\r\n0\r\nX-Trailer: t\r\n\r\n"));
  // The upload variant with BodyToCaller and the streaming variant with BodyToStream each hand
  // over every chunk as a piece of its own; the trailer line is not part of the body.
  for (bool streaming : {false, true}) {
    std::ostringstream stream;
    std::unique_ptr<HttpClientCore> client;
    if (streaming) {
      auto h = std::make_unique<httpstream::THTTPSend2>();
      h->BodyToStream = true;
      h->BodyStream = &stream;
      client = std::move(h);
    } else {
      auto h = std::make_unique<httpupload::THTTPSend2>();
      h->BodyToCaller = true;
      h->BodyStream = &stream;
      client = std::move(h);
    }
    std::vector<std::string> pieces;
    client->Sock->OnDataReceived = [&](net::TcpSocket&, const char* d, int64_t n) { pieces.emplace_back(d, size_t(n)); };
    ASSERT_TRUE(client->HTTPMethod("GET", server.Url()));
    EXPECT_EQ(stream.str(), "abcde");
    EXPECT_EQ(pieces, (std::vector<std::string>{"abc", "de"}));
    EXPECT_TRUE(client->Document.empty());
  }
}

TEST(HttpClient, StreamingVariantHandsEveryPacketToTheEventUntilAbort) {
  ScriptedServer server(Answer("HTTP/1.0 200 OK\r\nContent-Length: 6\r\n\r\nabcdef"));
  httpstream::THTTPSend2 http;
  http.BodyToEvent = true;
  std::string got;
  bool sawEnd = false;
  // With BodyToEvent each packet goes to OnBodyData, and a last call with empty data marks the end
  // of the body.
  http.OnBodyData = [&](HttpClientCore&, const std::string& data, bool&) {
    if (data.empty()) sawEnd = true;
    got += data;
  };
  ASSERT_TRUE(http.HTTPMethod("GET", server.Url()));
  EXPECT_EQ(got, "abcdef");
  EXPECT_TRUE(sawEnd);
  EXPECT_TRUE(http.Document.empty());

  ScriptedServer stalled([](ScriptedServer& s, net::TcpSocket& c) {
    RawRequest r;
    if (!s.ReadRequest(c, r)) return;
    c.SendString("HTTP/1.0 200 OK\r\n\r\nfirst");
    while (!s.Stopping() && !c.CanRead(50)) {
    }
  });
  // Setting abort here ends the call with success, even though the body has no known length and
  // the server never closes.
  http.OnBodyData = [&](HttpClientCore&, const std::string&, bool& abort) { abort = true; };
  http.Timeout = 600000;  // only the event's abort ends this in time
  EXPECT_TRUE(http.HTTPMethod("GET", stalled.Url()));
}

TEST(HttpClient, MediaVariantSeesHeadersBeforeTheBody) {
  ScriptedServer server(Answer("HTTP/1.0 206 Partial\r\nContent-Type: audio/mpeg\r\nContent-Length: 3\r\n\r\nmp3"));
  httpmedia::THTTPSend2 http;
  int code = 0;
  std::string type, bodyAtThatTime = "unset";
  // Called once the head is parsed: status and type are known, while Document is still empty.
  http.OnHeadersReceived = [&](HttpClientCore& h) {
    code = h.ResultCode;
    type = h.MimeType;
    bodyAtThatTime = h.Document;
  };
  ASSERT_TRUE(http.HTTPMethod("GET", server.Url()));
  EXPECT_EQ(code, 206);
  EXPECT_EQ(type, "audio/mpeg");
  EXPECT_EQ(bodyAtThatTime, "");
  EXPECT_EQ(http.Document, "mp3");
}

TEST(HttpClient, UpdateVariantSendsContentLengthOnlyWithABodyWhenAsked) {
  for (bool onlyWithBody : {false, true}) {
    ScriptedServer server(Answer(kOk));
    THTTPSend http;
    // THTTPSend sends Content-Length: 0 on a bodyless GET unless LengthOnlyWithBody is set, which
    // leaves the line out.
    http.LengthOnlyWithBody = onlyWithBody;
    ASSERT_TRUE(http.HTTPMethod("GET", server.Url()));
    EXPECT_EQ(server.Requests().at(0).Header("Content-Length"), onlyWithBody ? "" : "0");
  }
}

TEST(HttpClient, OverlongHeaderLineFailsTheRequest) {
  // One line ten bytes past net::kMaxLineLength is enough to fail the read.
  ScriptedServer server(Answer("HTTP/1.0 200 OK\r\nX-Long: " + std::string(net::kMaxLineLength + 10, 'x') + "\r\n\r\n"));
  httpupload::THTTPSend2 http;
  EXPECT_FALSE(http.HTTPMethod("GET", server.Url()));
  EXPECT_EQ(http.Sock->LastError(), net::NetError::LineTooLong);
}

// Every line short enough, but the head never comes to its empty line: the
// client gives up instead of keeping line after line in memory.
TEST(HttpClient, AHeadWithoutEndFailsTheRequest) {
  ScriptedServer server([](ScriptedServer& s, net::TcpSocket& c) {
    RawRequest r;
    if (!s.ReadRequest(c, r) || !c.SendString("HTTP/1.0 200 OK\r\n")) return;
    // Each line is 7 + 1000 + 2 = 1009 bytes, so 8192 lines come to 8,265,728 bytes of head.
    // Writes time out after 5000 ms once the client stops reading, which ends the loop.
    const std::string line = "X-Pad: " + std::string(1000, 'p') + "\r\n";
    for (int i = 0; i < 8192 && !s.Stopping(); ++i)
      if (!c.SendString(line, 5000)) return;
    c.SendString("\r\nok");
  });
  httpupload::THTTPSend2 http;
  http.Timeout = 5000;
  EXPECT_FALSE(http.HTTPMethod("GET", server.Url()));
  // After this failure the connection is dropped rather than kept for another request.
  EXPECT_TRUE(http.AliveHost.empty());
}

}  // namespace
}  // namespace mirvanel
