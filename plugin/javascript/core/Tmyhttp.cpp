/*
 * Publishes the script's HTTP client object, whose native functions all go through one Send
 * helper. Each entry point first resolves the client with NativeOf, which gives null outside a run
 * or for an object of another class, so such calls do nothing. Send clears the last response,
 * hooks the client's socket to collect the body (or to pass it to a sink), and runs the request
 * under an abort action tied to the run. Most functions return only whether the call was accepted;
 * the outcome is read back through the properties and response(), and httpmethod alone returns
 * Send's result.
 */
#include "plugin/javascript/core/Tmyhttp.h"

#include <fcntl.h>
#include <unistd.h>

#include <js/Conversions.h>
#include <js/Object.h>

#include <cctype>
#include <cerrno>
#include <functional>
#include <fstream>
#include <iterator>
#include <memory>

#include "common/Base64.h"
#include "platform/FileIO.h"
#include "plugin/javascript/core/JSConvert.h"
#include "plugin/javascript/core/TAbortList.h"
#include "plugin/javascript/core/TJSEngine.h"
#include "plugin/javascript/core/TJSFunction.h"
#include "plugin/javascript/core/TJSInteger.h"
#include "plugin/javascript/core/TJSObject.h"
#include "plugin/javascript/core/TJSString.h"
#include "plugin/javascript/core/T_JSString.h"

namespace mirvanel {

namespace {

// The single reserved slot holds the raw Tmyhttp pointer that Add stores, and NativeOf checks this
// class before it reads the slot.
const JSClass kMyhttpClass = {"Tmyhttp", JSCLASS_HAS_RESERVED_SLOTS(1), nullptr,
                              JS_NULL_CLASS_SPEC, JS_NULL_CLASS_EXT, JS_NULL_OBJECT_OPS};

// The property table in Add passes these ids to GetProperty and SetProperty; resultcode and
// headers get no setter there.
enum PropertyId { kResultCode = 0, kHeaders = 1, kCookies = 2, kMimeType = 3, kUserAgent = 4 };

// The client behind a myhttp object, only while a run is in progress.
Tmyhttp* NativeOf(JSContext* cx, JSObject* self) {
  // Without the class check, a script could call these functions with another object as this and
  // have its slot read as a Tmyhttp; the run check turns every call made outside a run into a
  // no-op.
  if (!self || JS::GetClass(self) != &kMyhttpClass || !TAbortList::OfRun(cx)) return nullptr;
  return static_cast<Tmyhttp*>(JS::GetReservedSlot(self, 0).toPrivate());
}

// A non-object this, such as a detached method call, gives null, and callers then answer false or
// undefined.
Tmyhttp* NativeOf(JSContext* cx, const JS::CallArgs& args) {
  return args.thisv().isObject() ? NativeOf(cx, &args.thisv().toObject()) : nullptr;
}

// A missing argument reads as undefined and is converted like any other value.
std::string ArgText(JSContext* cx, const JS::CallArgs& args, unsigned i) {
  JS::RootedValue v(cx, args.get(i));
  return JSConvert::ToText(cx, v);
}

// Texts that end up in request lines: a line break or NUL would start a
// header (or a request) of the script's making.
bool HasLineBreak(const std::string& text) { return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos; }

// An HTTP method name passes only if it is nonempty and made of letters, digits and the listed
// punctuation: "PROPFIND" passes, while "GET X" fails on the space.
bool IsToken(const std::string& text) {
  static const std::string kExtra = "!#$%&'*+-.^_`|~";
  if (text.empty()) return false;
  for (unsigned char c : text)
    if (!std::isalnum(c) && kExtra.find(static_cast<char>(c)) == std::string::npos) return false;
  return true;
}

// Every entry gets a CRLF terminator, the last one included; an empty list gives "".
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

// Bytes as UTF-8, each broken sequence one replacement character.
std::string LossyUtf8(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    // The sequence length comes from the lead byte: 0xxxxxxx gives 1, 110xxxxx 2, 1110xxxx 3 and
    // 11110xxx 4. Continuation bytes and 0xF8 and above give 0 and take the replacement path.
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    bool ok = n > 0 && i + n <= bytes.size();
    for (std::size_t k = 1; ok && k < n; ++k) ok = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
    if (ok && n > 1) {
      // The mask keeps the lead byte's payload bits: 0x1F for n=2, 0x0F for n=3, 0x07 for n=4.
      std::uint32_t cp = c & (0xFF >> (n + 1));
      for (std::size_t k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
      static const std::uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
      // This rejects overlong forms (C0 80 decodes to 0, below kMin[2]=0x80), values above
      // U+10FFFF and surrogates.
      ok = cp >= kMin[n] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    }
    if (ok) {
      out.append(bytes, i, n);
      i += n;
    } else {
      // Only one byte is consumed for each replacement. So E2 82 41 gives U+FFFD (E2 fails on 41),
      // U+FFFD (a lone continuation byte), then "A".
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

using BlockSink = std::function<void(net::TcpSocket& sock, const char* data, std::int64_t length)>;

// One request with what the client holds; the body goes to sink, or is kept
// as the response text (up to its cap). Stop aborts it.
bool Send(JSContext* cx, Tmyhttp& h, const std::string& method, const std::string& url, const BlockSink& sink = {}) {
  // This is cleared before the URL check, so a refused request still leaves no body from the
  // previous one.
  h.response.clear();
  h.received = 0;
  if (HasLineBreak(url)) return false;
  h.http.ResetAbort();
  h.http.BodyToCaller = true;
  h.http.BodyStream = nullptr;
  bool tooLong = false;
  // The hook captures locals by reference and is removed again before they go out of scope. While
  // a sink is given, each block goes to it and the cap does not apply.
  h.http.Sock->OnDataReceived = [&](net::TcpSocket& sock, const char* data, std::int64_t length) {
    if (sink) return sink(sock, data, length);
    if (tooLong) return;
    // The cap is checked before appending: a body of exactly kMaxResponse bytes is kept, while one
    // more byte aborts the socket and later blocks are dropped.
    if (h.response.size() + static_cast<std::size_t>(length) > Tmyhttp::kMaxResponse) {
      tooLong = true;
      sock.Abort();
      return;
    }
    h.response.append(data, static_cast<std::size_t>(length));
  };
  bool ok;
  {
    // The abort action stays registered only while the request runs, so a Stop from the main
    // thread ends this transfer while it is in flight.
    TAbortScope abort(TAbortList::OfRun(cx), [&h] { h.http.Abort(); });
    ok = h.http.HTTPMethod(method, url);
  }
  h.http.Sock->OnDataReceived = nullptr;
  // A body over the cap is reported as a failure with code 500 and no text, so response() never
  // returns a truncated body.
  if (tooLong) {
    h.response.clear();
    h.http.ResultCode = 500;
    ok = false;
  }
  return ok;
}

// Returns true once the call is accepted (client present, URL nonempty), even if the request then
// fails; the outcome is in resultcode and response().
bool Get(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  return TJSEngine::Guard(cx, [&] {
    Tmyhttp* h = NativeOf(cx, args);
    std::string url = ArgText(cx, args, 0);
    args.rval().setBoolean(h && !url.empty());
    if (!h || url.empty()) return true;
    h->http.Clear();
    Send(cx, *h, "GET", url);
    return true;
  });
}

// Both arguments must be present and not null or undefined, so an empty string is accepted here,
// unlike in get. The second argument becomes the form-encoded body.
bool Post(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  return TJSEngine::Guard(cx, [&] {
    Tmyhttp* h = NativeOf(cx, args);
    bool given = args.length() >= 2 && !args[0].isNullOrUndefined() && !args[1].isNullOrUndefined();
    args.rval().setBoolean(h && given);
    if (!h || !given) return true;
    h->http.Clear();
    h->http.Document = ArgText(cx, args, 1);
    h->http.MimeType = "application/x-www-form-urlencoded";
    // Send may still refuse a URL that has a line break, and the true already returned does not
    // reflect that.
    Send(cx, *h, "POST", ArgText(cx, args, 0));
    return true;
  });
}

// Unlike get and post, this calls no Clear first, so whatever the client holds from earlier calls
// stays in place for this request.
bool HttpMethod(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  return TJSEngine::Guard(cx, [&] {
    Tmyhttp* h = NativeOf(cx, args);
    std::string method = ArgText(cx, args, 0);
    bool ok = h && IsToken(method) && Send(cx, *h, method, ArgText(cx, args, 1));
    args.rval().setBoolean(ok);
    return true;
  });
}

// Downloads into a file, handing every block to the script's hook; the file
// is opened only once the answer's body begins, so a failed connection
// leaves an existing file as it was.
bool GetFile(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  return TJSEngine::Guard(cx, [&] {
    Tmyhttp* h = NativeOf(cx, args);
    std::string url = ArgText(cx, args, 0);
    std::string path = ArgText(cx, args, 1);
    bool given = !url.empty() && !path.empty();
    args.rval().setBoolean(h && given);
    if (!h || !given) return true;
    TJSEngine& engine = *TJSEngine::FromContext(cx);
    TJSObject self(engine, &args.thisv().toObject());
    // The raw-block hook is preferred; SockOnWriteBuffer64 is looked up only when it is absent,
    // and finding it switches to base64 blocks.
    std::unique_ptr<TJSFunction> hook(self.GetFunction("SockOnWriteBuffer"));
    bool base64 = false;
    if (!hook) {
      hook.reset(self.GetFunction("SockOnWriteBuffer64"));
      base64 = hook != nullptr;
    }
    // These argument objects are reused for every hook call.
    T_JSString block(engine);
    TJSString block64(engine, std::string());
    TJSInteger length(engine, 0);
    int fd = -1;
    bool ended = false;  // blocks already read when the download was ended go nowhere
    // Marks the download ended and aborts the socket.
    auto end = [&](net::TcpSocket& sock) {
      ended = true;
      sock.Abort();
    };
    auto open = [&] {
      // The open is tried on each block until it succeeds once; if it fails, the download ends.
      if (fd < 0) fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      return fd >= 0;
    };
    h->http.Clear();
    h->http.Reset();
    bool ok = Send(cx, *h, "GET", url, [&](net::TcpSocket& sock, const char* data, std::int64_t n) {
      if (ended) return;
      // If the file cannot be opened or a write fails, the download ends, so received counts only
      // bytes that were written.
      if (!open() || !WriteAll(fd, data, static_cast<std::size_t>(n))) return end(sock);
      h->received += n;
      if (!hook) return;
      length.set(static_cast<std::int32_t>(n));
      if (base64)
        block64.set(Base64Encode(std::string_view(data, static_cast<std::size_t>(n))));
      else
        block.set(std::string_view(data, static_cast<std::size_t>(n)));
      JS::RootedValue result(cx);
      bool called = engine.CallFunction(hook.get(), &self, {base64 ? static_cast<TJSBase*>(&block64) : &block, &length},
                                        &result);
      // The hook stops the download by returning 1; a failed call stops it too.
      if (!called || (result.isNumber() && result.toNumber() == 1)) end(sock);
    });
    // A successful request with an empty body never reaches the sink, so the file is created or
    // truncated here.
    if (ok) open();
    if (fd >= 0) ::close(fd);
    // Always true: the boolean the script gets was set above and tells only whether the arguments
    // were accepted.
    return true;
  });
}

bool Response(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  return TJSEngine::Guard(cx, [&] {
    Tmyhttp* h = NativeOf(cx, args);
    if (!h) {
      args.rval().setUndefined();
      return true;
    }
    // A true first argument turns the bytes into UTF-8 with replacement characters; otherwise the
    // raw bytes are passed on.
    bool utf8 = args.length() > 0 && JS::ToBoolean(args[0]);
    return JSConvert::NewString(cx, utf8 ? LossyUtf8(h->response) : h->response, args.rval());
  });
}

bool Clear(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  return TJSEngine::Guard(cx, [&] {
    if (Tmyhttp* h = NativeOf(cx, args)) {
      h->http.Clear();
      // Besides the client's own Clear, this zeroes its size counters and the download count.
      h->http.DownloadSize = 0;
      h->http.UploadSize = 0;
      h->received = 0;
    }
    args.rval().setUndefined();
    return true;
  });
}

bool AddDocumentByString(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  return TJSEngine::Guard(cx, [&] {
    Tmyhttp* h = NativeOf(cx, args);
    // Appends to the request body, so repeated calls concatenate; post replaces the body with its
    // own argument.
    if (h) h->http.Document += ArgText(cx, args, 0);
    args.rval().setBoolean(h != nullptr);
    return true;
  });
}

bool AddDocumentByFile(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  return TJSEngine::Guard(cx, [&] {
    Tmyhttp* h = NativeOf(cx, args);
    bool ok = false;
    if (h) {
      // The whole file is read into memory. A file that cannot be opened gives false and leaves
      // the body unchanged.
      std::ifstream in(ArgText(cx, args, 0), std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // Reaching end of file sets eof and fail, which are expected here, so only bad() marks a
      // read error.
      ok = in.is_open() && !in.bad();
      if (ok) h->http.Document += bytes;
    }
    args.rval().setBoolean(ok);
    return true;
  });
}

bool GetProperty(JSContext* cx, JS::HandleObject self, int id, JS::MutableHandleValue vp) {
  Tmyhttp* h = NativeOf(cx, self);
  // Outside a run, or for an object of another class, every property reads as undefined.
  vp.setUndefined();
  if (!h) return true;
  switch (id) {
    case kResultCode:
      vp.setInt32(h->http.ResultCode);
      return true;
    case kHeaders:
      // Headers and cookies come back one per line, each ending in CRLF.
      return JSConvert::NewString(cx, Lines(h->http.Headers), vp);
    case kCookies:
      return JSConvert::NewString(cx, Lines(h->http.Cookies), vp);
    case kMimeType:
      return JSConvert::NewString(cx, h->http.MimeType, vp);
    case kUserAgent:
      return JSConvert::NewString(cx, h->http.UserAgent, vp);
  }
  return true;
}

bool SetProperty(JSContext* cx, JS::HandleObject self, int id, JS::MutableHandleValue vp) {
  Tmyhttp* h = NativeOf(cx, self);
  if (!h) return true;
  std::string text = JSConvert::ToText(cx, vp);
  // Text with a line break is dropped silently; the assignment is not refused to the script.
  if (HasLineBreak(text)) return true;
  switch (id) {
    case kCookies:
      // Replaces all kept cookies with the single given line; an empty string clears them.
      h->http.Cookies.clear();
      if (!text.empty()) h->http.Cookies.push_back(text);
      break;
    case kMimeType:
      h->http.MimeType = text;
      break;
    case kUserAgent:
      h->http.UserAgent = text;
      break;
  }
  return true;
}

}  // namespace

Tmyhttp::Tmyhttp() = default;

// Stores the address of http in the object, so http must outlive every use by the script.
bool Tmyhttp::Add(TJSEngine& engine, Tmyhttp& http) {
  JSContext* cx = engine.context();
  JS::RootedObject obj(cx, JS_NewObject(cx, &kMyhttpClass));
  if (!obj) {
    engine.reportPendingException();
    return false;
  }
  JS::SetReservedSlot(obj, 0, JS::PrivateValue(&http));
  auto* wrapper = new TJSObject(engine, obj, "myhttp");
  using P = TJSObject;
  return wrapper->DefineProperties({
             {"resultcode", kResultCode, P::kEnumerate | P::kReadOnly, &GetProperty, nullptr},
             {"headers", kHeaders, P::kEnumerate | P::kReadOnly, &GetProperty, nullptr},
             {"cookies", kCookies, P::kEnumerate, &GetProperty, &SetProperty},
             {"mimetype", kMimeType, P::kEnumerate, &GetProperty, &SetProperty},
             {"useragent", kUserAgent, P::kEnumerate, &GetProperty, &SetProperty},
         }) &&
         wrapper->DefineFunctions({
             {"getfile", &GetFile, 2},
             {"get", &Get, 1},
             {"post", &Post, 2},
             {"response", &Response, 1},
             {"clear", &Clear, 0},
             {"httpmethod", &HttpMethod, 2},
             {"add_documentbystring", &AddDocumentByString, 1},
             {"add_documentbyfile", &AddDocumentByFile, 1},
         });
}

}  // namespace mirvanel
