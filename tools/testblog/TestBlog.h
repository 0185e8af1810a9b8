// A blog of our own for tests and for trying the program by hand: XML-RPC at
// "/", uploaded media served back with byte ranges, and switches that make it
// misbehave the way real blogs and networks do. It binds 127.0.0.1 only.
//
// Extending it: RegisterMethod adds or replaces an XML-RPC method (it runs with
// the state locked); RegisterHandler adds an HTTP path (it runs unlocked and
// takes the lock itself with Lock() or WithState()).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "common/net/TcpSocket.h"
#include "tools/testblog/BlogState.h"
#include "tools/testblog/XmlRpcValue.h"

namespace mirvanel::testblog {

struct HttpRequest {
  std::string method;   // upper case
  std::string target;   // as sent: path and query
  std::string path;     // before "?", not decoded
  std::string query;    // after "?"
  std::string version;  // "HTTP/1.0", "HTTP/1.1"
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::string Header(const std::string& name) const;  // first of that name ignoring case, "" when absent
};

struct HttpResponse {
  int status = 200;
  std::string reason = "OK";
  std::vector<std::pair<std::string, std::string>> headers;  // Content-Length is added by the server
  std::string body;
  // A body streamed from a file instead of `body` (media objects).
  std::string bodyFile;
  int64_t fileOffset = 0, fileLength = 0;
  bool headOnly = false;  // HEAD: the length of the body is announced, the body not sent
};

// Thrown by a method to answer a fault.
struct XmlRpcFault {
  int code;
  std::string text;
};

struct LoggedRequest {
  std::string method, target, rpcMethod;
  int status = 0;
};

class TestBlog {
public:
  struct Options {
    std::string user = "user";
    std::string password = "password";
    std::string blogName = "테스트 블로그";
    std::string mediaFolder;  // empty: a temporary folder, removed with the blog
    std::string ip = "127.0.0.1";
    int port = 0;  // 0: any free port
  };

  using Method = std::function<XmlRpcValue(TestBlog& blog, BlogState& state, const std::vector<XmlRpcValue>& params)>;
  using Handler = std::function<void(TestBlog& blog, const HttpRequest& request, HttpResponse& response)>;

  TestBlog();
  explicit TestBlog(Options options);
  ~TestBlog();
  TestBlog(const TestBlog&) = delete;
  TestBlog& operator=(const TestBlog&) = delete;

  // Listens and serves on its own threads until Stop (or destruction).
  bool Start();
  void Stop();
  int Port() const { return port_; }
  std::string Url(const std::string& path = "/") const;
  const Options& options() const { return options_; }

  void RegisterMethod(const std::string& name, Method method);
  // The method now answering name (empty when none), for a test to wrap.
  Method RegisteredMethod(const std::string& name) const;
  // Requests whose path starts with prefix (and, unless method is "*", whose
  // method matches) go to the handler; the longest prefix wins.
  void RegisterHandler(const std::string& method, const std::string& prefix, Handler handler);

  std::unique_lock<std::mutex> Lock() { return std::unique_lock<std::mutex>(stateMutex_); }
  BlogState& State() { return state_; }  // only while holding Lock()
  void WithState(const std::function<void(BlogState&)>& f);
  // Throws XmlRpcFault unless user and password are the blog's.
  static void CheckLogin(const BlogState& state, const std::string& user, const std::string& password);

  // Fault switches. Counted ones apply to the next requests of any kind
  // (HTTP-level) or the next XML-RPC calls (FaultNext), then wear off.
  void FailNext(int count, int status);         // answer with that status and an HTML error page
  void CutNextAfter(int64_t bytes, int count = 1);  // send only that many bytes of the answer, then close
  void StallNext(int count = 1);                // read the request, answer nothing until the client goes
  // The first answer to reach that many bytes (its head included) stops
  // there until ReleaseHold or Stop; HeldNow counts the answers waiting so.
  void HoldNextAfter(int64_t bytes);
  void ReleaseHold();
  int HeldNow() const;
  void SetNoContentLength(bool on);             // answers without Content-Length, ended by closing
  void FaultNext(int code, const std::string& text, int count = 1);
  void SetFalseInsteadOfFault(bool on);         // a fault is answered as the boolean false
  void SetUntypedValues(bool on);               // scalars without their type element
  // Reads request bodies at most that many bytes a second (0: at once), so a
  // test that acts on an upload meets it under way however fast the machine.
  void SetBodyReadRate(int64_t bytesPerSecond);
  void ClearFaults();
  // Request body bytes read so far; waits until at least bytes were read
  // (false after timeoutMs).
  int64_t BodyBytesRead() const;
  bool WaitBodyBytes(int64_t bytes, int timeoutMs);

  std::vector<LoggedRequest> Log() const;
  // Stores bytes as a new media object, as newMediaObject does; state must be locked.
  MediaObject& StoreMedia(BlogState& state, const std::string& name, const std::string& bytes);

private:
  struct Connection {
    net::TcpSocket sock;
    std::thread thread;
    std::atomic<bool> done{false};
  };
  struct Faults {
    int failCount = 0, failStatus = 500;
    int cutCount = 0;
    int64_t cutBytes = 0;
    int stallCount = 0;
    int64_t holdBytes = -1;  // armed when not negative
    bool noContentLength = false;
    int faultCount = 0, faultCode = 0;
    std::string faultText;
    bool falseInsteadOfFault = false;
    bool untyped = false;
    int64_t bodyRate = 0;
  };

  void AcceptLoop();
  void Serve(Connection& c);
  bool ReadRequest(net::TcpSocket& s, HttpRequest& r);
  bool ReadBody(net::TcpSocket& s, int64_t length, std::string& body);
  void Dispatch(const HttpRequest& request, HttpResponse& response, std::string& rpcMethod);
  void ServeXmlRpc(const HttpRequest& request, HttpResponse& response, std::string& rpcMethod);
  void ServeMedia(const HttpRequest& request, HttpResponse& response);
  bool WriteResponse(net::TcpSocket& s, const HttpRequest& request, const HttpResponse& response, bool noLength,
                     int64_t budget);
  void Record(const LoggedRequest& entry);
  bool WaitForRelease();  // false: the blog stopped first
  void RegisterBlogMethods();

  Options options_;
  bool ownsMediaFolder_ = false;
  int port_ = 0;
  net::TcpSocket listener_;
  std::thread acceptThread_;
  std::atomic<bool> stop_{false};
  bool started_ = false;

  std::mutex connMutex_;
  std::list<std::unique_ptr<Connection>> connections_;

  std::mutex stateMutex_;
  BlogState state_;

  mutable std::mutex tableMutex_;  // methods, handlers, faults, log
  std::map<std::string, Method> methods_;
  std::vector<std::tuple<std::string, std::string, Handler>> handlers_;
  Faults faults_;
  std::vector<LoggedRequest> log_;

  mutable std::mutex holdMutex_;
  std::condition_variable holdReleased_;
  bool released_ = false;  // under holdMutex_
  int held_ = 0;           // under holdMutex_

  mutable std::mutex bodyMutex_;
  std::condition_variable bodyRead_;
  int64_t bodyBytes_ = 0;  // under bodyMutex_
};

}  // namespace mirvanel::testblog
