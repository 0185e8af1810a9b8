/*
 * Runs a small HTTP/1.x server on its own threads. AcceptLoop hands each connection to a thread
 * running Serve, which reads a request (ReadRequest, ReadBody) and applies the fault switches.
 * Serve then routes through Dispatch, to XML-RPC for POST "/" or to the longest matching
 * registered prefix, and answers with WriteResponse. Separate mutexes guard the connection list,
 * the blog content, the method/handler/fault/log tables, the hold release and the body byte
 * counter. Start must come before anything is served; Stop, which the destructor also runs, joins
 * every thread.
 */
#include "tools/testblog/TestBlog.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "common/TextHelpers.h"

namespace mirvanel::testblog {

namespace {

// Each line or body read waits at most 30 s; a client silent longer makes ReadRequest fail and
// ends its connection.
constexpr int kReadTimeoutMs = 30000;

// Statuses not listed get the phrase "Status", so FailNext(1, 418) sends "418 Status".
std::string ReasonOf(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 206: return "Partial Content";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 416: return "Range Not Satisfiable";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
  }
}

// mkdtemp rewrites XXXXXX in place and needs a writable, NUL-terminated buffer, hence the vector
// copy. On failure the result is "".
std::string MakeTempFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/testblog.XXXXXX";
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  return mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
}

// Unlinks the entries directly inside path, then removes the folder. Subfolders are not descended
// into.
void RemoveFolder(const std::string& path) {
  if (DIR* d = opendir(path.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name != "." && name != "..") ::unlink((path + "/" + name).c_str());
    }
    closedir(d);
  }
  ::rmdir(path.c_str());
}

// "bytes=a-b", "bytes=a-" or "bytes=-n" against a size; false when unsatisfiable.
bool ParseRange(const std::string& header, int64_t size, int64_t& first, int64_t& last) {
  // A list of ranges (a comma) is refused. For size 1000: "bytes=-300" gives 700-999,
  // "bytes=-5000" gives 0-999, "bytes=900-5000" gives 900-999, and "bytes=1000-" fails because
  // first >= size. stoll throws on non-numbers, and the catch turns that into false.
  std::string value = Trim(header);
  if (!StartsWithNoCase(value, "bytes=") || value.find(',') != std::string::npos) return false;
  value = value.substr(6);
  size_t dash = value.find('-');
  if (dash == std::string::npos) return false;
  std::string a = Trim(value.substr(0, dash)), b = Trim(value.substr(dash + 1));
  try {
    if (a.empty()) {
      if (b.empty()) return false;
      int64_t n = std::stoll(b);
      // A suffix range on an empty file can't be satisfied.
      if (n <= 0 || size == 0) return false;
      first = std::max<int64_t>(0, size - n);
      last = size - 1;
    } else {
      first = std::stoll(a);
      last = b.empty() ? size - 1 : std::min<int64_t>(std::stoll(b), size - 1);
      if (first < 0 || first >= size || last < first) return false;
    }
  } catch (...) {
    return false;
  }
  return true;
}

}  // namespace

// A linear scan; when a name repeats, the first header wins.
std::string HttpRequest::Header(const std::string& name) const {
  for (const auto& [n, v] : headers)
    if (EqualsNoCase(n, name)) return v;
  return {};
}

TestBlog::TestBlog() : TestBlog(Options{}) {}

// ownsMediaFolder_ is set only when the blog made the folder itself, so a folder given in Options
// survives destruction.
TestBlog::TestBlog(Options options) : options_(std::move(options)) {
  if (options_.mediaFolder.empty()) {
    options_.mediaFolder = MakeTempFolder();
    ownsMediaFolder_ = true;
  }
  state_.user = options_.user;
  state_.password = options_.password;
  state_.mediaFolder = options_.mediaFolder;
  // methods_ is filled before serving starts. The "*" handler sends every method on "/attachment/"
  // to ServeMedia, which answers 405 to anything but GET and HEAD.
  RegisterBlogMethods();
  RegisterHandler("*", "/attachment/", [](TestBlog& blog, const HttpRequest& rq, HttpResponse& rs) {
    blog.ServeMedia(rq, rs);
  });
}

// Stop comes first, so no connection thread is still streaming a media file when the folder goes.
TestBlog::~TestBlog() {
  Stop();
  if (ownsMediaFolder_) RemoveFolder(options_.mediaFolder);
}

bool TestBlog::Start() {
  if (started_) return true;
  // With port 0 the system picks a port; LocalPort reads the real one, which Url needs.
  if (!listener_.Listen(options_.ip, std::to_string(options_.port))) return false;
  port_ = listener_.LocalPort();
  {
    std::lock_guard<std::mutex> lock(stateMutex_);
    // The default blog is added only when the state holds none. It comes after LocalPort because
    // its link carries the port.
    if (state_.blogs.empty()) state_.blogs.push_back(Blog{"1", options_.blogName, Url("/")});
  }
  started_ = true;
  acceptThread_ = std::thread([this] { AcceptLoop(); });
  return true;
}

void TestBlog::Stop() {
  if (!started_) return;
  stop_.store(true);
  {
    std::lock_guard<std::mutex> lock(holdMutex_);  // a held answer sees stop_ once woken
  }
  holdReleased_.notify_all();
  // Abort wakes a pending Accept so AcceptLoop ends. After the join no connection can be added to
  // the list.
  listener_.Abort();
  acceptThread_.join();
  std::list<std::unique_ptr<Connection>> all;
  {
    std::lock_guard<std::mutex> lock(connMutex_);
    // The list is swapped out under the lock, and its sockets are aborted and joined outside it.
    all.swap(connections_);
  }
  // Every socket is aborted first so every thread wakes, and only then are they joined.
  for (auto& c : all) c->sock.Abort();
  for (auto& c : all) c->thread.join();
  listener_.Close();
  started_ = false;
}

std::string TestBlog::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void TestBlog::RegisterMethod(const std::string& name, Method method) {
  std::lock_guard<std::mutex> lock(tableMutex_);
  // A method registered again under the same name replaces the earlier one.
  methods_[name] = std::move(method);
}

TestBlog::Method TestBlog::RegisteredMethod(const std::string& name) const {
  std::lock_guard<std::mutex> lock(tableMutex_);
  auto it = methods_.find(name);
  // Returns a copy, so a test can wrap it and register the wrapper without holding the lock.
  return it == methods_.end() ? Method() : it->second;
}

void TestBlog::RegisterHandler(const std::string& method, const std::string& prefix, Handler handler) {
  std::lock_guard<std::mutex> lock(tableMutex_);
  // Upper-cased to match the method ReadRequest stores. Dispatch skips only shorter prefixes, so a
  // later handler with an equally long prefix takes over.
  handlers_.emplace_back(UpperCase(method), prefix, std::move(handler));
}

void TestBlog::WithState(const std::function<void(BlogState&)>& f) {
  std::lock_guard<std::mutex> lock(stateMutex_);
  // f runs under stateMutex_, a non-recursive std::mutex, so calling Lock or WithState inside f
  // would deadlock.
  f(state_);
}

void TestBlog::CheckLogin(const BlogState& state, const std::string& user, const std::string& password) {
  // Throwing is how a method answers a fault: ServeXmlRpc catches XmlRpcFault and writes it as the
  // fault answer.
  if (user != state.user || password != state.password) throw XmlRpcFault{801, "로그인 정보가 올바르지 않습니다"};
}

void TestBlog::FailNext(int count, int status) {
  std::lock_guard<std::mutex> lock(tableMutex_);
  // Counts are set, not added: FailNext(2, 503) then FailNext(1, 500) leaves one failure, with
  // status 500.
  faults_.failCount = count;
  faults_.failStatus = status;
}

void TestBlog::CutNextAfter(int64_t bytes, int count) {
  std::lock_guard<std::mutex> lock(tableMutex_);
  faults_.cutCount = count;
  faults_.cutBytes = bytes;
}

void TestBlog::StallNext(int count) {
  std::lock_guard<std::mutex> lock(tableMutex_);
  faults_.stallCount = count;
}

void TestBlog::HoldNextAfter(int64_t bytes) {
  {
    std::lock_guard<std::mutex> lock(holdMutex_);
    // Resetting released_ keeps an earlier ReleaseHold from freeing the new hold at once.
    // holdMutex_ and tableMutex_ are taken one after the other, never nested.
    released_ = false;
  }
  std::lock_guard<std::mutex> lock(tableMutex_);
  faults_.holdBytes = bytes;
}

void TestBlog::ReleaseHold() {
  {
    std::lock_guard<std::mutex> lock(holdMutex_);
    released_ = true;
  }
  holdReleased_.notify_all();
}

int TestBlog::HeldNow() const {
  std::lock_guard<std::mutex> lock(holdMutex_);
  return held_;
}

// held_ rises while an answer waits, so HeldNow shows a test that an answer has reached its hold
// point. The result is false only when Stop, not ReleaseHold, woke it.
bool TestBlog::WaitForRelease() {
  std::unique_lock<std::mutex> lock(holdMutex_);
  ++held_;
  holdReleased_.wait(lock, [this] { return released_ || stop_.load(); });
  --held_;
  return released_;
}

void TestBlog::SetNoContentLength(bool on) {
  std::lock_guard<std::mutex> lock(tableMutex_);
  faults_.noContentLength = on;
}

void TestBlog::FaultNext(int code, const std::string& text, int count) {
  std::lock_guard<std::mutex> lock(tableMutex_);
  faults_.faultCount = count;
  faults_.faultCode = code;
  faults_.faultText = text;
}

void TestBlog::SetFalseInsteadOfFault(bool on) {
  std::lock_guard<std::mutex> lock(tableMutex_);
  faults_.falseInsteadOfFault = on;
}

void TestBlog::SetUntypedValues(bool on) {
  std::lock_guard<std::mutex> lock(tableMutex_);
  faults_.untyped = on;
}

void TestBlog::SetBodyReadRate(int64_t bytesPerSecond) {
  std::lock_guard<std::mutex> lock(tableMutex_);
  faults_.bodyRate = bytesPerSecond;
}

int64_t TestBlog::BodyBytesRead() const {
  std::lock_guard<std::mutex> lock(bodyMutex_);
  return bodyBytes_;
}

bool TestBlog::WaitBodyBytes(int64_t bytes, int timeoutMs) {
  std::unique_lock<std::mutex> lock(bodyMutex_);
  // Returns the predicate's value when the wait ends. bodyBytes_ adds up every connection's body
  // bytes, and ClearFaults leaves it as it is.
  return bodyRead_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return bodyBytes_ >= bytes; });
}

void TestBlog::ClearFaults() {
  std::lock_guard<std::mutex> lock(tableMutex_);
  // Drops every switch, an armed hold included, but leaves released_, held_, the log and the body
  // count as they are.
  faults_ = Faults{};
}

std::vector<LoggedRequest> TestBlog::Log() const {
  std::lock_guard<std::mutex> lock(tableMutex_);
  // A copy, so the caller reads it without holding tableMutex_.
  return log_;
}

void TestBlog::Record(const LoggedRequest& entry) {
  std::lock_guard<std::mutex> lock(tableMutex_);
  log_.push_back(entry);
}

void TestBlog::AcceptLoop() {
  while (!stop_.load()) {
    auto conn = std::make_unique<Connection>();
    // The 200 ms timeout lets the loop look at stop_ and reap finished connections about five
    // times a second.
    if (!listener_.Accept(conn->sock, 200)) {
      if (listener_.LastError() == net::NetError::Timeout) {
        // Reap connections that have finished.
        std::lock_guard<std::mutex> lock(connMutex_);
        for (auto it = connections_.begin(); it != connections_.end();) {
          // done is set after Serve returns and the socket closes, so this join returns at once.
          if ((*it)->done.load()) {
            (*it)->thread.join();
            it = connections_.erase(it);
          } else {
            ++it;
          }
        }
        continue;
      }
      if (stop_.load()) break;
      // Out of descriptors or the like: give the system a moment instead of spinning.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      continue;
    }
    // The thread keeps a raw pointer. The Connection stays owned by connections_ until it is
    // reaped after done, or until Stop swaps the list out and joins the thread.
    Connection* raw = conn.get();
    std::lock_guard<std::mutex> lock(connMutex_);
    // Checked under connMutex_, so a connection accepted while Stop runs is not added after Stop
    // took the list. conn is then destroyed without a thread.
    if (stop_.load()) break;
    raw->thread = std::thread([this, raw] {
      Serve(*raw);
      raw->sock.Close();
      raw->done.store(true);
    });
    connections_.push_back(std::move(conn));
  }
}

bool TestBlog::ReadRequest(net::TcpSocket& s, HttpRequest& r) {
  r = HttpRequest{};
  std::string line;
  // Blank lines before the request line are skipped as long as no error occurs.
  do line = s.RecvLine(kReadTimeoutMs);
  while (line.empty() && s.LastError() == net::NetError::None);
  if (s.LastError() != net::NetError::None) return false;
  std::vector<std::string> parts;
  SplitString(line, parts, ' ');
  // A request line needs a method and a target. With no version it counts as HTTP/0.9, which Serve
  // never keeps alive.
  if (parts.size() < 2) return false;
  r.method = UpperCase(parts[0]);
  r.target = parts[1];
  r.version = parts.size() > 2 ? parts[2] : "HTTP/0.9";
  // "/a?b=1" gives path "/a" and query "b=1". With no "?", substr(0, npos) takes the whole target.
  size_t q = r.target.find('?');
  r.path = r.target.substr(0, q);
  r.query = q == std::string::npos ? std::string() : r.target.substr(q + 1);
  for (;;) {
    std::string h = s.RecvLine(kReadTimeoutMs);
    if (s.LastError() != net::NetError::None) return false;
    if (h.empty()) break;
    size_t colon = h.find(':');
    // Header lines without a colon are dropped.
    if (colon == std::string::npos) continue;
    r.headers.emplace_back(Trim(h.substr(0, colon)), Trim(h.substr(colon + 1)));
  }
  int64_t length = 0;
  try {
    std::string cl = r.Header("Content-Length");
    // A Content-Length that isn't a number fails the request. A zero or negative length means no
    // body is read.
    length = cl.empty() ? 0 : std::stoll(cl);
  } catch (...) {
    return false;
  }
  if (length > 0) {
    // The interim 100 Continue goes out before the read, so a client waiting for it will send the
    // body.
    if (EqualsNoCase(r.Header("Expect"), "100-continue")) s.SendString("HTTP/1.1 100 Continue\r\n\r\n");
    if (!ReadBody(s, length, r.body)) return false;
  }
  return true;
}

// A slowed read takes a slice every tick, so the client keeps sending (and
// looking at its own stop flag) at that pace.
bool TestBlog::ReadBody(net::TcpSocket& s, int64_t length, std::string& body) {
  constexpr int kTicksPerSecond = 50;
  int64_t rate;
  {
    std::lock_guard<std::mutex> lock(tableMutex_);
    rate = faults_.bodyRate;
  }
  // Each 20 ms tick reads rate/50 bytes: rate 100000 gives 2000-byte slices, and any rate below 50
  // still reads 1 byte. Rate 0 asks for the whole length at once.
  int64_t slice = rate > 0 ? std::max<int64_t>(rate / kTicksPerSecond, 1) : length;
  body.clear();
  while (static_cast<int64_t>(body.size()) < length) {
    // The sleep falls only between slices. stop_ is checked so Stop need not wait out a slow
    // upload.
    if (rate > 0 && !body.empty()) {
      if (stop_.load()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1000 / kTicksPerSecond));
    }
    // RecvBuffer may return fewer bytes than asked; the loop keeps going until length is reached.
    std::string part = s.RecvBuffer(std::min<int64_t>(slice, length - static_cast<int64_t>(body.size())), kReadTimeoutMs);
    if (s.LastError() != net::NetError::None) return false;
    const auto got = static_cast<int64_t>(part.size());
    if (body.empty())
      body = std::move(part);
    else
      body += part;
    {
      std::lock_guard<std::mutex> lock(bodyMutex_);
      // The count rises after every slice and waiters are woken, so WaitBodyBytes sees an upload
      // while it is under way.
      bodyBytes_ += got;
    }
    bodyRead_.notify_all();
  }
  return true;
}

void TestBlog::Serve(Connection& c) {
  // One request per turn, for as long as the connection is kept alive.
  while (!stop_.load()) {
    HttpRequest request;
    if (!ReadRequest(c.sock, request)) return;
    bool stall = false, fail = false, noLength = false;
    int failStatus = 500;
    int64_t budget = -1;
    {
      std::lock_guard<std::mutex> lock(tableMutex_);
      // A stall takes precedence over a failure and uses up no cut. A failing answer can still be
      // cut.
      if (faults_.stallCount > 0) {
        --faults_.stallCount;
        stall = true;
      } else if (faults_.failCount > 0) {
        --faults_.failCount;
        fail = true;
        failStatus = faults_.failStatus;
      }
      if (!stall && faults_.cutCount > 0) {
        --faults_.cutCount;
        budget = faults_.cutBytes;
      }
      noLength = faults_.noContentLength;
    }
    if (stall) {
      // Status 0 in the log marks a request that got no answer.
      Record(LoggedRequest{request.method, request.target, "", 0});
      // Hold the request until the client gives up (its close reads as readable).
      while (!stop_.load() && !c.sock.CanRead(100)) {
      }
      return;
    }
    HttpResponse response;
    std::string rpcMethod;
    if (fail) {
      response.status = failStatus;
      response.reason = ReasonOf(failStatus);
      response.headers.emplace_back("Content-Type", "text/html; charset=utf-8");
      response.body = "<!DOCTYPE html>\n<html><head><title>" + std::to_string(failStatus) + " " + response.reason +
                      "</title></head><body><h1>" + response.reason + "</h1></body></html>\n";
    } else {
      Dispatch(request, response, rpcMethod);
    }
    // HEAD is marked here, so every handler and the XML-RPC path get it.
    if (request.method == "HEAD") response.headOnly = true;
    Record(LoggedRequest{request.method, request.target, rpcMethod, response.status});
    // Only HTTP/1.1 without "Connection: close" is kept alive. A missing Content-Length or a cut
    // also ends it, since both end the answer by closing.
    bool keep = request.version == "HTTP/1.1" && !EqualsNoCase(request.Header("Connection"), "close") && !noLength &&
                budget < 0;
    if (!keep) response.headers.emplace_back("Connection", "close");
    // A failed or cut write, or a closing answer, ends the connection.
    if (!WriteResponse(c.sock, request, response, noLength, budget) || !keep) return;
  }
}

void TestBlog::Dispatch(const HttpRequest& request, HttpResponse& response, std::string& rpcMethod) {
  // POST "/" always goes to XML-RPC, ahead of any handler; other methods on "/" go through the
  // handler table.
  if (request.method == "POST" && request.path == "/") {
    ServeXmlRpc(request, response, rpcMethod);
    return;
  }
  Handler handler;
  size_t best = 0;
  {
    std::lock_guard<std::mutex> lock(tableMutex_);
    for (const auto& [method, prefix, h] : handlers_) {
      if (method != "*" && method != request.method) continue;
      // For "/attachment/3/a.png", "/attachment/" matches and "/demo/" doesn't. An empty prefix
      // matches every path but loses to any longer match.
      if (request.path.compare(0, prefix.size(), prefix) != 0 || prefix.size() < best) continue;
      best = prefix.size();
      handler = h;
    }
  }
  if (handler) {
    // The handler was copied out and runs without tableMutex_, so it may take the state lock or
    // register things.
    handler(*this, request, response);
    return;
  }
  response.status = 404;
  response.reason = ReasonOf(404);
  response.headers.emplace_back("Content-Type", "text/html; charset=utf-8");
  response.body = "<html><body><h1>Not Found</h1></body></html>\n";
}

void TestBlog::ServeXmlRpc(const HttpRequest& request, HttpResponse& response, std::string& rpcMethod) {
  response.headers.emplace_back("Content-Type", "text/xml; charset=utf-8");
  // The switches are read once under the lock, so one call sees one consistent set.
  bool untyped, falseForFault, forcedFault = false;
  int forcedCode = 0;
  std::string forcedText;
  {
    std::lock_guard<std::mutex> lock(tableMutex_);
    untyped = faults_.untyped;
    falseForFault = faults_.falseInsteadOfFault;
    if (faults_.faultCount > 0) {
      --faults_.faultCount;
      forcedFault = true;
      forcedCode = faults_.faultCode;
      forcedText = faults_.faultText;
    }
  }
  // With falseInsteadOfFault set, every fault, a parse error included, becomes the boolean false.
  auto answerFault = [&](int code, const std::string& text) {
    response.body = falseForFault ? WriteXmlRpcResponse(XmlRpcValue::Bool(false), untyped)
                                  : WriteXmlRpcFault(code, text, untyped);
  };
  XmlRpcCall call;
  std::string error;
  if (!ParseXmlRpcCall(request.body, call, error)) {
    // A FaultNext count was already spent above, even when the body then fails to parse.
    answerFault(-32700, "parse error: " + error);
    return;
  }
  // Set before the forced fault, so the log names the call that was refused.
  rpcMethod = call.method;
  if (forcedFault) {
    answerFault(forcedCode, forcedText);
    return;
  }
  Method method;
  {
    std::lock_guard<std::mutex> lock(tableMutex_);
    auto it = methods_.find(call.method);
    if (it != methods_.end()) method = it->second;
  }
  if (!method) {
    answerFault(-32601, "unknown method " + call.method);
    return;
  }
  try {
    XmlRpcValue result;
    {
      // The method runs with stateMutex_ held, so it must not call Lock or WithState itself.
      std::lock_guard<std::mutex> lock(stateMutex_);
      result = method(*this, state_, call.params);
    }
    response.body = WriteXmlRpcResponse(result, untyped);
  } catch (const XmlRpcFault& f) {
    answerFault(f.code, f.text);
  }
}

MediaObject& TestBlog::StoreMedia(BlogState& state, const std::string& name, const std::string& bytes) {
  // Ids come from nextMediaId and are taken before the write. A failed write still uses one up.
  int64_t id = state.nextMediaId++;
  MediaObject m;
  m.id = std::to_string(id);
  m.name = name;
  // The stored name is the id plus ".bin", and the sent name appears only in the URL-encoded link.
  m.file = state.mediaFolder + "/" + m.id + ".bin";  // never the sent name: it may hold "../"
  m.size = static_cast<int64_t>(bytes.size());
  std::string encoded;
  URLEncode(name, false, encoded);
  m.url = Url("/attachment/" + m.id + "/" + encoded);
  std::ofstream out(m.file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw XmlRpcFault{500, "cannot store " + name};
  // Keyed by the numeric id. The returned reference points into state.media, so use it only while
  // the state stays locked.
  return state.media[id] = m;
}

void TestBlog::ServeMedia(const HttpRequest& request, HttpResponse& response) {
  if (request.method != "GET" && request.method != "HEAD") {
    response.status = 405;
    response.reason = ReasonOf(405);
    return;
  }
  // The handler prefix guarantees the "/attachment/" start. "/attachment/7/a%20b.png" gives id
  // "7", and the name after it is ignored.
  std::string rest = request.path.substr(std::string("/attachment/").size());
  std::string id = rest.substr(0, rest.find('/'));
  MediaObject m;
  bool found = false;
  // A linear scan over the string ids. m is copied so the file is served after the state lock is
  // released.
  WithState([&](BlogState& s) {
    for (const auto& [key, obj] : s.media)
      if (obj.id == id) {
        m = obj;
        found = true;
      }
  });
  if (!found) {
    response.status = 404;
    response.reason = ReasonOf(404);
    response.body = "<html><body><h1>Not Found</h1></body></html>\n";
    return;
  }
  response.headers.emplace_back("Content-Type", "application/octet-stream");
  response.headers.emplace_back("Accept-Ranges", "bytes");
  response.bodyFile = m.file;
  response.fileOffset = 0;
  response.fileLength = m.size;
  std::string range = request.Header("Range");
  if (!range.empty()) {
    int64_t first = 0, last = 0;
    if (!ParseRange(range, m.size, first, last)) {
      response.status = 416;
      response.reason = ReasonOf(416);
      response.headers.emplace_back("Content-Range", "bytes */" + std::to_string(m.size));
      response.bodyFile.clear();
      return;
    }
    response.status = 206;
    response.reason = ReasonOf(206);
    response.headers.emplace_back("Content-Range", "bytes " + std::to_string(first) + "-" + std::to_string(last) +
                                                       "/" + std::to_string(m.size));
    response.fileOffset = first;
    // For size 1000, "bytes=100-199" gives offset 100, length 100 and "bytes 100-199/1000".
    response.fileLength = last - first + 1;
  }
}

bool TestBlog::WriteResponse(net::TcpSocket& s, const HttpRequest& request, const HttpResponse& response,
                             bool noLength, int64_t budget) {
  // The length comes from the file range or from body. A HEAD answer still announces it.
  int64_t length = response.bodyFile.empty() ? static_cast<int64_t>(response.body.size()) : response.fileLength;
  // Any version other than HTTP/1.1, 0.9 included, is answered as HTTP/1.0.
  std::string head = (request.version == "HTTP/1.1" ? "HTTP/1.1 " : "HTTP/1.0 ") + std::to_string(response.status) +
                     " " + response.reason + "\r\n";
  for (const auto& [n, v] : response.headers) head += n + ": " + v + "\r\n";
  if (!noLength) head += "Content-Length: " + std::to_string(length) + "\r\n";
  head += "\r\n";

  // Everything goes through one writer so a cut can fall anywhere, head included.
  bool cut = false;
  // budget counts the head and the body together. With budget 100 and a 150-byte head, 100 head
  // bytes go out, cut turns true and every later write fails, so Serve closes the connection.
  auto sendOrCut = [&](const char* data, int64_t n) {
    if (cut) return false;
    if (budget >= 0 && n > budget) {
      s.SendBuffer(data, budget);
      cut = true;
      return false;
    }
    if (budget >= 0) budget -= n;
    return s.SendBuffer(data, n);
  };
  int64_t sent = 0;
  // The first write that crosses holdBytes sends up to that point, waits for release, then sends
  // the rest. holdBytes is reset to -1 under the lock, so only one answer holds. Example:
  // holdBytes 1000 with a 200-byte head already sent means hold = 800 of the next 65536-byte
  // chunk.
  auto send = [&](const char* data, int64_t n) {
    int64_t hold = -1;
    {
      std::lock_guard<std::mutex> lock(tableMutex_);
      if (faults_.holdBytes >= 0 && sent + n > faults_.holdBytes) {
        hold = std::max<int64_t>(0, faults_.holdBytes - sent);
        faults_.holdBytes = -1;
      }
    }
    if (hold >= 0) {
      if (!sendOrCut(data, hold)) return false;
      if (!WaitForRelease()) return false;  // a stopped blog answers no more
      data += hold;
      n -= hold;
      sent += hold;
    }
    sent += n;
    return sendOrCut(data, n);
  };
  if (!send(head.data(), static_cast<int64_t>(head.size()))) return false;
  // HEAD, 204 and 304 answers end after the head.
  if (response.headOnly || response.status == 204 || response.status == 304) return true;
  if (response.bodyFile.empty()) return send(response.body.data(), length);
  std::ifstream in(response.bodyFile, std::ios::binary);
  in.seekg(response.fileOffset);
  std::vector<char> buf(65536);
  int64_t left = length;
  // The file is read in 64 KiB chunks until the announced length is sent.
  while (left > 0 && in) {
    std::streamsize want = static_cast<std::streamsize>(std::min<int64_t>(left, static_cast<int64_t>(buf.size())));
    in.read(buf.data(), want);
    std::streamsize got = in.gcount();
    if (got <= 0) break;
    if (!send(buf.data(), got)) return false;
    left -= got;
  }
  // A file shorter than the announced length yields false, so the connection closes.
  return left == 0;
}

}  // namespace mirvanel::testblog
