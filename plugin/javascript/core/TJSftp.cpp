/*
 * Script natives that back a TJSftp object with libcurl FTP transfers. Each native builds a Call,
 * which finds the TJSftp behind the script's this, clears the return value and brackets the work
 * with BeginCall and EndCall so the status hook and the abort checks can reach the context. Each
 * operation runs Prepare on the one reused handle, with an address built from the object's current
 * folder, then runs Perform under an abort scope that shuts the handle's tracked sockets.
 * Control-channel lines reach Status through the debug callback, which feeds both the script hook
 * and the reply code that Command waits for.
 */
#include "plugin/javascript/core/TJSftp.h"

#include <curl/curl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <js/Conversions.h>
#include <js/PropertyAndElement.h>
#include <js/PropertySpec.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "common/TextHelpers.h"
#include "plugin/javascript/core/JSConvert.h"
#include "plugin/javascript/core/TAbortList.h"
#include "plugin/javascript/core/TJSEngine.h"

namespace mirvanel {

namespace {

// Every native passes this class's address to This, so a call on any other object finds no TJSftp
// and returns undefined.
const JSClass kFtpClass = {"TJSftp", TJSMadeObject::kClassFlags, &TJSMadeObject::kClassOps,
                           JS_NULL_CLASS_SPEC, JS_NULL_CLASS_EXT, JS_NULL_OBJECT_OPS};

// A name or command with a line break or NUL would smuggle a command of its own.
bool IsSafe(const std::string& text) { return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos; }

// Every byte but letters, digits and "/" escaped, as the address's path.
std::string Escaped(const std::string& path) {
  std::string out;
  URLEncode(path, false, out);
  // Encoded slashes are put back so the path's folders stay separate segments of the address.
  return ReplaceAll(out, "%2F", "/");
}

// "/a/./b/../c" → "/a/c"; always absolute, no trailing "/" but for the root.
std::string Normalized(const std::string& path) {
  // Segments are collected in order and joined at the end; ".." drops the last kept segment and is
  // ignored at the root, so "../x" gives "/x" and an empty path gives "/".
  std::vector<std::string> parts;
  std::size_t at = 0;
  // The "<=" lets the text after the last slash (possibly empty) be handled; at then moves past
  // the end and the loop stops.
  while (at <= path.size()) {
    std::size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(at, end - at);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = end + 1;
  }
  std::string out;
  for (const std::string& p : parts) out += "/" + p;
  return out.empty() ? "/" : out;
}

// Returning the full byte count tells libcurl every byte was taken; the listing is appended to,
// never cleared.
std::size_t WriteToString(char* data, std::size_t size, std::size_t n, void* out) {
  static_cast<std::string*>(out)->append(data, size * n);
  return size * n;
}

// A read error aborts the upload, while 0 at end of file ends it normally.
std::size_t ReadFromFile(char* data, std::size_t size, std::size_t n, void* file) {
  std::size_t got = std::fread(data, size, n, static_cast<std::FILE*>(file));
  return std::ferror(static_cast<std::FILE*>(file)) ? CURL_READFUNC_ABORT : got;
}

// Deleter for unique_ptr, which calls it only for a non-null file.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Every native: the object's FTP side, with the hook's context set for the call.
class Call {
public:
  // self_ roots this for the whole call, so the address BeginCall stores stays valid until
  // EndCall.
  Call(JSContext* cx, unsigned argc, JS::Value* vp)
      : args(JS::CallArgsFromVp(argc, vp)), cx_(cx), self_(cx, args.thisv().isObject() ? &args.thisv().toObject() : nullptr) {
    ftp = TJSMadeObject::This<TJSftp>(args, &kFtpClass);
    args.rval().setUndefined();
    if (ftp) ftp->BeginCall(cx, self_);
  }
  // Clearing the context after the call keeps later callbacks from calling the hook with a stale
  // context.
  ~Call() {
    if (ftp) ftp->EndCall();
  }
  // A missing argument reads as undefined before conversion.
  std::string Text(unsigned i) {
    JS::RootedValue v(cx_, args.get(i));
    return JSConvert::ToText(cx_, v);
  }
  // The call's end: a hook that threw (or a stop) ends it with the script.
  bool Done() { return !JS_IsExceptionPending(cx_) && !TJSEngine::FromContext(cx_)->terminated(); }

  // Holds the call's arguments and return value for the natives.
  JS::CallArgs args;
  // Null when this is not an FTP object; each native then skips the operation.
  TJSftp* ftp = nullptr;

private:
  JSContext* cx_;
  JS::RootedObject self_;
};

// Done returning false makes the call fail, so a hook exception or a stop propagates to the
// script.
bool Login(JSContext* cx, unsigned argc, JS::Value* vp) {
  return TJSEngine::Guard(cx, [&] {
    Call c(cx, argc, vp);
    if (c.ftp) c.args.rval().setBoolean(c.ftp->Login());
    return c.Done();
  });
}

bool Logout(JSContext* cx, unsigned argc, JS::Value* vp) {
  return TJSEngine::Guard(cx, [&] {
    Call c(cx, argc, vp);
    if (c.ftp) c.args.rval().setBoolean(c.ftp->Logout());
    return c.Done();
  });
}

// The listing stays empty when there is no FTP object, so the script then gets "".
bool List(JSContext* cx, unsigned argc, JS::Value* vp) {
  return TJSEngine::Guard(cx, [&] {
    Call c(cx, argc, vp);
    std::string listing;
    if (c.ftp) c.ftp->List(c.Text(0), listing);
    return JSConvert::NewString(cx, listing, c.args.rval()) && c.Done();
  });
}

// Returns the server's reply code, or 0 when no reply was seen.
bool FtpCommand(JSContext* cx, unsigned argc, JS::Value* vp) {
  return TJSEngine::Guard(cx, [&] {
    Call c(cx, argc, vp);
    if (c.ftp) c.args.rval().setInt32(c.ftp->Command(c.Text(0)));
    return c.Done();
  });
}

// Only stores a local path and starts no transfer, so it never checks for a hook failure or stop.
bool SetDirectFileName(JSContext* cx, unsigned argc, JS::Value* vp) {
  return TJSEngine::Guard(cx, [&] {
    Call c(cx, argc, vp);
    if (c.ftp) c.ftp->SetDirectFileName(c.Text(0));
    return true;
  });
}

// One template serves every operation that takes a single name and returns success; kFunctions
// instantiates it six times.
template <bool (TJSftp::*Op)(const std::string&)>
bool NameOp(JSContext* cx, unsigned argc, JS::Value* vp) {
  return TJSEngine::Guard(cx, [&] {
    Call c(cx, argc, vp);
    if (c.ftp) c.args.rval().setBoolean((c.ftp->*Op)(c.Text(0)));
    return c.Done();
  });
}

bool RenameFile(JSContext* cx, unsigned argc, JS::Value* vp) {
  return TJSEngine::Guard(cx, [&] {
    Call c(cx, argc, vp);
    if (c.ftp) c.args.rval().setBoolean(c.ftp->RenameFile(c.Text(0), c.Text(1)));
    return c.Done();
  });
}

// Returns -1 when the size is unknown or the request failed.
bool FileSize(JSContext* cx, unsigned argc, JS::Value* vp) {
  return TJSEngine::Guard(cx, [&] {
    Call c(cx, argc, vp);
    if (c.ftp) c.args.rval().setNumber(static_cast<double>(c.ftp->FileSize(c.Text(0))));
    return c.Done();
  });
}

// Reads stored state only, so there is no hook to check; a non-FTP this gets "".
bool GetCurrentDir(JSContext* cx, unsigned argc, JS::Value* vp) {
  return TJSEngine::Guard(cx, [&] {
    Call c(cx, argc, vp);
    return JSConvert::NewString(cx, c.ftp ? c.ftp->CurrentDir() : std::string(), c.args.rval());
  });
}

bool ChangeToRootDir(JSContext* cx, unsigned argc, JS::Value* vp) {
  return TJSEngine::Guard(cx, [&] {
    Call c(cx, argc, vp);
    if (c.ftp) c.args.rval().setBoolean(c.ftp->ChangeToRootDir());
    return c.Done();
  });
}

// The ids are template arguments, so each accessor instantiation compiles down to a single case.
enum PropertyId { kTimeout, kUsername, kPassword, kTargetHost, kTargetPort, kPassive };

// Without an FTP object the getter returns undefined rather than failing.
template <int Id>
bool GetProperty(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  TJSftp* ftp = TJSMadeObject::This<TJSftp>(args, &kFtpClass);
  args.rval().setUndefined();
  if (!ftp) return true;
  switch (Id) {
    case kTimeout: args.rval().setInt32(ftp->timeout); return true;
    case kUsername: return JSConvert::NewString(cx, ftp->username, args.rval());
    case kPassword: return JSConvert::NewString(cx, ftp->password, args.rval());
    case kTargetHost: return JSConvert::NewString(cx, ftp->targethost, args.rval());
    case kTargetPort: return JSConvert::NewString(cx, ftp->targetport, args.rval());
    case kPassive: args.rval().setBoolean(ftp->passive); return true;
  }
  return true;
}

template <int Id>
bool SetProperty(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  TJSftp* ftp = TJSMadeObject::This<TJSftp>(args, &kFtpClass);
  JS::RootedValue v(cx, args.get(0));
  args.rval().setUndefined();
  if (!ftp) return true;
  // The value is converted to text for every property, even timeout and passive, which do not use
  // it.
  std::string text = JSConvert::ToText(cx, v);
  switch (Id) {
    case kTimeout:
      // A non-integer value leaves the old timeout in place; an integer is cast to 32 bits as it
      // stands.
      if (JSConvert::IsInteger(v)) ftp->timeout = static_cast<std::int32_t>(v.toNumber());
      break;
    case kUsername: ftp->username = text; break;
    case kPassword: ftp->password = text; break;
    case kTargetHost: ftp->targethost = text; break;
    case kTargetPort: ftp->targetport = text; break;
    // Any truthy value selects passive mode.
    case kPassive: ftp->passive = JS::ToBoolean(v); break;
  }
  return true;
}

// The counts become each function's length; the names are what scripts call.
const JSFunctionSpec kFunctions[] = {
    JS_FN("login", Login, 0, JSPROP_ENUMERATE),
    JS_FN("logout", Logout, 0, JSPROP_ENUMERATE),
    JS_FN("list", List, 1, JSPROP_ENUMERATE),
    JS_FN("ftpcommand", FtpCommand, 1, JSPROP_ENUMERATE),
    JS_FN("set_directfilename", SetDirectFileName, 1, JSPROP_ENUMERATE),
    JS_FN("retrievefile", NameOp<&TJSftp::RetrieveFile>, 1, JSPROP_ENUMERATE),
    JS_FN("storefile", NameOp<&TJSftp::StoreFile>, 1, JSPROP_ENUMERATE),
    JS_FN("renamefile", RenameFile, 2, JSPROP_ENUMERATE),
    JS_FN("deletefile", NameOp<&TJSftp::DeleteFile>, 1, JSPROP_ENUMERATE),
    JS_FN("filesize", FileSize, 1, JSPROP_ENUMERATE),
    JS_FN("createdir", NameOp<&TJSftp::CreateDir>, 1, JSPROP_ENUMERATE),
    JS_FN("deletedir", NameOp<&TJSftp::DeleteDir>, 1, JSPROP_ENUMERATE),
    JS_FN("getcurrentdir", GetCurrentDir, 0, JSPROP_ENUMERATE),
    JS_FN("changeworkingdir", NameOp<&TJSftp::ChangeWorkingDir>, 1, JSPROP_ENUMERATE),
    JS_FN("changetorootdir", ChangeToRootDir, 0, JSPROP_ENUMERATE),
    JS_FS_END};

const JSPropertySpec kProperties[] = {
    JS_PSGS("timeout", GetProperty<kTimeout>, SetProperty<kTimeout>, JSPROP_ENUMERATE),
    JS_PSGS("username", GetProperty<kUsername>, SetProperty<kUsername>, JSPROP_ENUMERATE),
    JS_PSGS("password", GetProperty<kPassword>, SetProperty<kPassword>, JSPROP_ENUMERATE),
    JS_PSGS("targethost", GetProperty<kTargetHost>, SetProperty<kTargetHost>, JSPROP_ENUMERATE),
    JS_PSGS("targetport", GetProperty<kTargetPort>, SetProperty<kTargetPort>, JSPROP_ENUMERATE),
    JS_PSGS("passive", GetProperty<kPassive>, SetProperty<kPassive>, JSPROP_ENUMERATE),
    JS_PS_END};

}  // namespace

// libcurl's global setup runs once per process however many objects are made; curl_ may stay null
// if the handle cannot be made, and every operation checks it.
TJSftp::TJSftp() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  curl_ = curl_easy_init();
}

TJSftp::~TJSftp() {
  if (curl_) curl_easy_cleanup(curl_);
}

// Outside a run (no abort list) the script gets null and no object is made.
bool TJSftp::New(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setNull();
  if (!TAbortList::OfRun(cx)) return true;
  return Make(cx, &kFtpClass, std::make_unique<TJSftp>(), kFunctions, kProperties, args.rval());
}

// A final reply line looks like "250 OK": three digits, then a space, which rules out continuation
// lines such as "250-". Only the first such reply after the watched command goes out is kept,
// because the code leaves -1 once set.
void TJSftp::Status(bool response, const std::string& line) {
  if (response && watching_ && watchedCode_ < 0 && line.size() >= 4 && line[3] == ' ' &&
      std::isdigit(static_cast<unsigned char>(line[0])))
    watchedCode_ = std::atoi(line.substr(0, 3).c_str());
  // Command starts the code at 0, so replies before its own command are ignored until this line
  // arms it.
  if (!response && watching_ && line == watchedCommand_) watchedCode_ = -1;  // its reply comes next
  // The hook is only called during a script call, and no longer once it has failed; Prepare clears
  // that mark for each operation.
  if (!cx_ || !self_ || failedHook_) return;
  JS::RootedObject self(cx_, *self_);
  JS::RootedValue hook(cx_);
  // A missing or non-callable hook is skipped quietly; only a getter that threw counts as a
  // failure.
  if (!JS_GetProperty(cx_, self, "ftpOnStatus", &hook) || !hook.isObject() || !JS::IsCallable(&hook.toObject())) {
    if (JS_IsExceptionPending(cx_)) failedHook_ = true;
    return;
  }
  // A password never reaches the hook.
  std::string shown = !response && line.rfind("PASS ", 0) == 0 ? "PASS ****" : line;
  JS::RootedValueArray<2> argv(cx_);
  argv[0].setBoolean(response);
  JS::RootedValue rval(cx_);
  // A failed string or a throwing hook sets failedHook_, which OnProgress turns into an aborted
  // transfer.
  if (!JSConvert::NewString(cx_, shown, argv[1]) ||
      !JS_CallFunctionValue(cx_, self, hook, JS::HandleValueArray(argv), &rval))
    failedHook_ = true;
}

// Only header data in and out is the control channel. One callback may hold part of a line or
// several lines, so bytes are buffered per direction and split at each newline, with a trailing CR
// removed.
int TJSftp::OnDebug(CURL*, int type, char* data, std::size_t size, void* selfPtr) {
  auto* self = static_cast<TJSftp*>(selfPtr);
  if (type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT) return 0;
  bool response = type == CURLINFO_HEADER_IN;
  std::string& pending = response ? self->pendingIn_ : self->pendingOut_;
  pending.append(data, size);
  for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
    std::string line = pending.substr(0, end);
    pending.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    self->Status(response, line);
  }
  return 0;
}

// A nonzero return makes libcurl abort, here when the hook failed or the run was aborted.
int TJSftp::OnProgress(void* selfPtr, std::int64_t, std::int64_t, std::int64_t, std::int64_t) {
  auto* self = static_cast<TJSftp*>(selfPtr);
  TAbortList* aborts = self->cx_ ? TAbortList::OfRun(self->cx_) : nullptr;
  return self->failedHook_ || (aborts && aborts->Aborted()) ? 1 : 0;
}

// Relative names are joined to the current folder before normalizing: with "/pub" and "../x" this
// gives "/x".
std::string TJSftp::PathOf(const std::string& name) const {
  return Normalized(!name.empty() && name[0] == '/' ? name : currentDir_ + "/" + name);
}

// The path goes in whole ("%2F" keeps it absolute) and is used as it is.
std::string TJSftp::UrlOf(const std::string& path, bool folder) const {
  std::string p = Escaped(path.substr(1));
  if (folder && !p.empty()) p += "/";
  return "ftp://" + targethost + ":" + targetport + "/%2F" + p;
}

// Resetting clears every option from the last operation but leaves the open connection to be
// reused.
void TJSftp::Prepare(const std::string& url) {
  curl_easy_reset(curl_);
  pendingIn_.clear();
  pendingOut_.clear();
  failedHook_ = false;
  curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl_, CURLOPT_USERNAME, username.c_str());
  curl_easy_setopt(curl_, CURLOPT_PASSWORD, password.c_str());
  curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "ftp");
  // With no CWD steps, libcurl works on the full path in one go, so the server's own folder never
  // matters.
  curl_easy_setopt(curl_, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_NOCWD));
  // Milliseconds; 0 leaves libcurl's default.
  curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout > 0 ? timeout : 0));
  // Seconds, rounded up: 300000 gives 300 and 1500 gives 2.
  curl_easy_setopt(curl_, CURLOPT_SERVER_RESPONSE_TIMEOUT, static_cast<long>(timeout > 0 ? (timeout + 999) / 1000 : 0));
  // "-" makes active mode use the default local address.
  if (!passive) curl_easy_setopt(curl_, CURLOPT_FTPPORT, "-");
  curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
  // The debug callback is only called in verbose mode.
  curl_easy_setopt(curl_, CURLOPT_VERBOSE, 1L);
  curl_easy_setopt(curl_, CURLOPT_DEBUGFUNCTION, &TJSftp::OnDebug);
  curl_easy_setopt(curl_, CURLOPT_DEBUGDATA, this);
  // Progress must be on for the abort check in OnProgress to run.
  curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, &TJSftp::OnProgress);
  curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, this);
  // Every socket goes through these callbacks so ShutSockets can reach it.
  curl_easy_setopt(curl_, CURLOPT_OPENSOCKETFUNCTION, &TJSftp::OpenSocket);
  curl_easy_setopt(curl_, CURLOPT_OPENSOCKETDATA, this);
  curl_easy_setopt(curl_, CURLOPT_CLOSESOCKETFUNCTION, &TJSftp::CloseSocket);
  curl_easy_setopt(curl_, CURLOPT_CLOSESOCKETDATA, this);
}

bool TJSftp::Perform() {
  // Without a host nothing is connected and the operation fails.
  if (!curl_ || targethost.empty()) return false;
  // The scope is given ShutSockets as its stop action while the transfer runs.
  TAbortScope abort(cx_ ? TAbortList::OfRun(cx_) : nullptr, [this] { ShutSockets(); });
  return curl_easy_perform(curl_) == CURLE_OK;
}

// SOCK_CLOEXEC keeps the socket out of child processes; it is recorded under the lock before
// libcurl uses it.
int TJSftp::OpenSocket(void* selfPtr, int, curl_sockaddr* address) {
  auto* self = static_cast<TJSftp*>(selfPtr);
  int fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  if (fd < 0) return CURL_SOCKET_BAD;
  std::lock_guard lock(self->socketsMutex_);
  self->sockets_.insert(fd);
  return fd;
}

int TJSftp::CloseSocket(void* selfPtr, int fd) {
  auto* self = static_cast<TJSftp*>(selfPtr);
  // Closed under the lock: a stop must never shut a number reused meanwhile.
  std::lock_guard lock(self->socketsMutex_);
  self->sockets_.erase(fd);
  return ::close(fd);
}

// shutdown, not close: the numbers stay owned by libcurl, which closes them through CloseSocket.
void TJSftp::ShutSockets() {
  std::lock_guard lock(socketsMutex_);
  for (int fd : sockets_) ::shutdown(fd, SHUT_RDWR);
}

// Every command is checked before anything is sent, so one bad command sends none.
bool TJSftp::Quote(const std::vector<std::string>& commands) {
  for (const std::string& c : commands)
    if (!IsSafe(c)) return false;
  Prepare(UrlOf("/", true));
  curl_slist* list = nullptr;
  for (const std::string& c : commands) list = curl_slist_append(list, c.c_str());
  // No body: the root folder is only visited so that the quote commands run.
  curl_easy_setopt(curl_, CURLOPT_NOBODY, 1L);
  curl_easy_setopt(curl_, CURLOPT_QUOTE, list);
  bool ok = Perform();
  // The option is cleared before the list is freed, so the handle keeps no freed pointer.
  curl_easy_setopt(curl_, CURLOPT_QUOTE, nullptr);
  curl_slist_free_all(list);
  return ok;
}

// Visiting the root folder without a body connects and logs in, and nothing more.
bool TJSftp::Login() {
  if (!curl_) return false;
  Prepare(UrlOf("/", true));
  curl_easy_setopt(curl_, CURLOPT_NOBODY, 1L);
  if (!Perform()) return false;
  // Where the server put us: its answer to PWD, quoted.
  char* entry = nullptr;
  std::string dir = "/";
  // A missing or empty entry path keeps "/".
  if (curl_easy_getinfo(curl_, CURLINFO_FTP_ENTRY_PATH, &entry) == CURLE_OK && entry && *entry) dir = entry;
  currentDir_ = Normalized(dir);
  return true;
}

// A fresh handle drops the connection; it fails only when no new handle can be made.
bool TJSftp::Logout() {
  if (!curl_) return false;
  curl_easy_cleanup(curl_);  // says QUIT on the kept connection
  curl_ = curl_easy_init();
  currentDir_.assign(1, '/');
  return curl_ != nullptr;
}

// The trailing slash of a folder address makes libcurl return a listing.
bool TJSftp::List(const std::string& folder, std::string& listing) {
  if (!curl_ || !IsSafe(folder)) return false;
  Prepare(UrlOf(PathOf(folder), true));
  curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &WriteToString);
  curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &listing);
  return Perform();
}

int TJSftp::Command(const std::string& command) {
  // An empty command sends nothing and gives 0.
  if (!curl_ || command.empty()) return 0;
  // "*": a refusal is a reply like any other, not a failed transfer.
  watching_ = true;
  watchedCommand_ = command;
  watchedCode_ = 0;
  // The transfer's result is not used; the code comes only from the watched reply, and stays 0 (or
  // -1) when none was seen.
  Quote({"*" + command});
  watching_ = false;
  return watchedCode_ > 0 ? watchedCode_ : 0;
}

// The local file is opened only once data comes (or the transfer ends well),
// so a failed retrieve leaves an existing file as it was.
bool TJSftp::RetrieveFile(const std::string& name) {
  // Needs a local path from SetDirectFileName first.
  if (!curl_ || !IsSafe(name) || directFile_.empty()) return false;
  struct Target {
    std::string path;
    std::unique_ptr<std::FILE, FileCloser> file;
    // Opens (and truncates) the file at most once; later calls reuse it.
    bool Open() {
      if (!file) file.reset(std::fopen(path.c_str(), "wb"));
      return file != nullptr;
    }
  } target{directFile_, nullptr};
  Prepare(UrlOf(PathOf(name), false));
  // Returning 0 when the file cannot be opened makes libcurl abort the download.
  curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, +[](char* data, std::size_t size, std::size_t n, void* t) {
    auto* target = static_cast<Target*>(t);
    return target->Open() ? std::fwrite(data, size, n, target->file.get()) : 0;
  });
  curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &target);
  // Opening after the transfer also creates the file when the remote file was empty and no data
  // came.
  return Perform() && target.Open() && std::fflush(target.file.get()) == 0;
}

// The local file is opened first, so a missing file fails before any connection.
bool TJSftp::StoreFile(const std::string& name) {
  if (!curl_ || !IsSafe(name) || directFile_.empty()) return false;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(directFile_.c_str(), "rb"));
  if (!file) return false;
  Prepare(UrlOf(PathOf(name), false));
  curl_easy_setopt(curl_, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(curl_, CURLOPT_READFUNCTION, &ReadFromFile);
  curl_easy_setopt(curl_, CURLOPT_READDATA, file.get());
  return Perform();
}

// Both commands go in one Quote, so RNTO runs right after its RNFR.
bool TJSftp::RenameFile(const std::string& from, const std::string& to) {
  return IsSafe(from) && IsSafe(to) && Quote({"RNFR " + PathOf(from), "RNTO " + PathOf(to)});
}

bool TJSftp::DeleteFile(const std::string& name) { return IsSafe(name) && Quote({"DELE " + PathOf(name)}); }

bool TJSftp::CreateDir(const std::string& name) { return IsSafe(name) && Quote({"MKD " + PathOf(name)}); }

bool TJSftp::DeleteDir(const std::string& name) { return IsSafe(name) && Quote({"RMD " + PathOf(name)}); }

// A body-less request for a file address makes libcurl ask the server for its size; -1 when
// unknown.
std::int64_t TJSftp::FileSize(const std::string& name) {
  if (!curl_ || !IsSafe(name)) return -1;
  Prepare(UrlOf(PathOf(name), false));
  curl_easy_setopt(curl_, CURLOPT_NOBODY, 1L);
  curl_off_t size = -1;
  if (!Perform() || curl_easy_getinfo(curl_, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size) != CURLE_OK) return -1;
  return size;
}

// currentDir_ changes only when the server accepted CWD on the normalized path; later addresses
// are built from currentDir_.
bool TJSftp::ChangeWorkingDir(const std::string& folder) {
  if (!IsSafe(folder)) return false;
  std::string path = PathOf(folder);
  if (!Quote({"CWD " + path})) return false;
  currentDir_ = path;
  return true;
}

}  // namespace mirvanel
