/*
 * Gives scripts a file object made by myutil.newfile: each script object owns one TJSFileopen
 * holding a POSIX descriptor, and its natives find that owner through TJSMadeObject::This, so they
 * do nothing when called on an object of another class. Reads and writes use the descriptor's own
 * offset, which the position property reads and moves with lseek. Open throws on failure, and
 * FileOpen's Guard turns that into an engine fault that ends the script; the other natives report
 * problems as undefined, false or 0 instead.
 */
#include "plugin/javascript/core/TJSFileopen.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <js/PropertySpec.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "common/Base64.h"
#include "platform/FileIO.h"
#include "plugin/javascript/core/JSConvert.h"
#include "plugin/javascript/core/TAbortList.h"
#include "plugin/javascript/core/TJSEngine.h"
#include "plugin/javascript/core/T_JSString.h"

namespace mirvanel {

namespace {

const JSClass kFileClass = {"TJSFileopen", TJSMadeObject::kClassFlags, &TJSMadeObject::kClassOps,
                            JS_NULL_CLASS_SPEC, JS_NULL_CLASS_EXT, JS_NULL_OBJECT_OPS};

TJSFileopen* Self(const JS::CallArgs& args) { return TJSMadeObject::This<TJSFileopen>(args, &kFileClass); }

// A whole number of bytes that fits a file offset; false for anything else.
bool OffsetArg(const JS::Value& v, std::int64_t& out) {
  if (!v.isNumber()) return false;
  double d = v.toNumber();
  // Rejects NaN, infinities, fractions, negatives and values past the bound; for example 12.5 or
  // -1 leaves out untouched, so the setter does nothing.
  if (!std::isfinite(d) || d != std::trunc(d) || d < 0 || d > 9007199254740992.0) return false;
  out = static_cast<std::int64_t>(d);
  return true;
}

// A read count: a whole number, any size (what is read is bounded later);
// anything else reads nothing.
std::int64_t CountArg(const JS::CallArgs& args) {
  if (args.length() < 1 || !args[0].isNumber()) return 0;
  double d = args[0].toNumber();
  // The test !(d > 0) also catches NaN: 0, -3, NaN and 2.5 all give 0, while 1e12 is clamped to
  // kMaxRead.
  if (!(d > 0) || d != std::trunc(d)) return 0;
  return d >= static_cast<double>(TJSFileopen::kMaxRead) ? TJSFileopen::kMaxRead : static_cast<std::int64_t>(d);
}

enum ReadAs { kText, kBytes, kBase64 };

// Shared body of read, readbin and read64. The result stays undefined when this is not a file
// object, no file is open, or the position is at or past the end. kBytes builds a byte string from
// the raw bytes, kBase64 encodes them first, and kText hands them to JSConvert::NewString.
bool ReadNative(JSContext* cx, unsigned argc, JS::Value* vp, ReadAs as) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  return TJSEngine::Guard(cx, [&] {
    args.rval().setUndefined();
    TJSFileopen* f = Self(args);
    std::string bytes;
    if (!f || !f->Read(CountArg(args), bytes)) return true;
    if (as == kBytes) return T_JSString::NewByteString(cx, bytes, args.rval());
    return JSConvert::NewString(cx, as == kBase64 ? Base64Encode(bytes) : bytes, args.rval());
  });
}

bool Read(JSContext* cx, unsigned argc, JS::Value* vp) { return ReadNative(cx, argc, vp, kText); }
bool ReadBin(JSContext* cx, unsigned argc, JS::Value* vp) { return ReadNative(cx, argc, vp, kBytes); }
bool Read64(JSContext* cx, unsigned argc, JS::Value* vp) { return ReadNative(cx, argc, vp, kBase64); }

// Shared body of write, writebin and write64. The script gets true only when this is an open file,
// the value converts and the write succeeds. writebin treats a non-string value as no bytes, and
// write64 gives false for text that does not decode.
bool WriteNative(JSContext* cx, unsigned argc, JS::Value* vp, ReadAs as) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  return TJSEngine::Guard(cx, [&] {
    TJSFileopen* f = Self(args);
    JS::RootedValue v(cx, args.get(0));
    std::string bytes;
    bool ok = f && f->IsOpen();
    if (ok && as == kText) bytes = JSConvert::ToText(cx, v);
    if (ok && as == kBytes) ok = !v.isString() || T_JSString::ByteStringBytes(cx, v.toString(), bytes);
    if (ok && as == kBase64) ok = Base64Decode(JSConvert::ToText(cx, v), bytes);
    args.rval().setBoolean(ok && f->Write(bytes));
    return true;
  });
}

bool Write(JSContext* cx, unsigned argc, JS::Value* vp) { return WriteNative(cx, argc, vp, kText); }
bool WriteBin(JSContext* cx, unsigned argc, JS::Value* vp) { return WriteNative(cx, argc, vp, kBytes); }
bool Write64(JSContext* cx, unsigned argc, JS::Value* vp) { return WriteNative(cx, argc, vp, kBase64); }

bool FileOpen(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  return TJSEngine::Guard(cx, [&] {
    args.rval().setUndefined();
    TJSFileopen* f = Self(args);
    if (!f) return true;
    JS::RootedValue path(cx, args.get(0));
    // When the file cannot be opened, Open throws and Guard records the message as the engine's
    // failure, so the script ends instead of seeing false.
    f->Open(JSConvert::ToText(cx, path), JSConvert::IntArg(args, 1));
    args.rval().setBoolean(true);
    return true;
  });
}

bool Close(JSContext*, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  // On a closed file or on an object of another class, close does nothing.
  if (TJSFileopen* f = Self(args)) f->Close();
  args.rval().setUndefined();
  return true;
}

bool GetSize(JSContext*, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  TJSFileopen* f = Self(args);
  args.rval().setNumber(f ? static_cast<double>(f->Size()) : 0.0);
  return true;
}

bool SetSize(JSContext*, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  std::int64_t size = 0;
  // An invalid size leaves the file as it was.
  if (TJSFileopen* f = Self(args); f && OffsetArg(args.get(0), size)) f->SetSize(size);
  args.rval().setUndefined();
  return true;
}

bool GetPosition(JSContext*, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  TJSFileopen* f = Self(args);
  args.rval().setNumber(f ? static_cast<double>(f->Position()) : 0.0);
  return true;
}

bool SetPosition(JSContext*, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  std::int64_t position = 0;
  if (TJSFileopen* f = Self(args); f && OffsetArg(args.get(0), position)) f->SetPosition(position);
  args.rval().setUndefined();
  return true;
}

const JSFunctionSpec kFunctions[] = {
    JS_FN("fileopen", FileOpen, 2, JSPROP_ENUMERATE), JS_FN("read", Read, 1, JSPROP_ENUMERATE),
    JS_FN("readbin", ReadBin, 1, JSPROP_ENUMERATE),   JS_FN("read64", Read64, 1, JSPROP_ENUMERATE),
    JS_FN("write", Write, 1, JSPROP_ENUMERATE),       JS_FN("writebin", WriteBin, 1, JSPROP_ENUMERATE),
    JS_FN("write64", Write64, 1, JSPROP_ENUMERATE),   JS_FN("close", Close, 0, JSPROP_ENUMERATE),
    JS_FS_END};

const JSPropertySpec kProperties[] = {JS_PSGS("size", GetSize, SetSize, JSPROP_ENUMERATE),
                                      JS_PSGS("position", GetPosition, SetPosition, JSPROP_ENUMERATE), JS_PS_END};

}  // namespace

// The descriptor is released together with the object, which happens when the script lets go of it
// or when the engine goes.
TJSFileopen::~TJSFileopen() { Close(); }

bool TJSFileopen::New(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  args.rval().setNull();
  // Outside a run the script gets null rather than a file.
  if (!TAbortList::OfRun(cx)) return true;
  // Make takes ownership of the new native, so it is freed when its script object is finalized.
  return Make(cx, &kFileClass, std::make_unique<TJSFileopen>(), kFunctions, kProperties, args.rval());
}

void TJSFileopen::Open(const std::string& path, std::int32_t mode) {
  Close();
  // Only fmCreate, with all low 16 bits set, creates and truncates. Otherwise the low two bits
  // choose the access, so mode 6 opens read-write, while 3 has no meaning and throws.
  bool create = (mode & 0xFFFF) == 0xFFFF;
  // O_CLOEXEC keeps the descriptor out of programs started through exec.
  int flags = O_CLOEXEC;
  if (create) {
    flags |= O_RDWR | O_CREAT | O_TRUNC;
  } else {
    switch (mode & 3) {
      case fmOpenRead: flags |= O_RDONLY; break;
      case fmOpenWrite: flags |= O_WRONLY; break;
      case fmOpenReadWrite: flags |= O_RDWR; break;
      default: errno = EINVAL; throw std::runtime_error("Cannot open file \"" + path + "\". " + std::strerror(errno));
    }
  }
  // The 0644 permissions only matter when O_CREAT makes a new file.
  fd_ = ::open(path.c_str(), flags, 0644);
  if (fd_ < 0)
    throw std::runtime_error(std::string(create ? "Cannot create file \"" : "Cannot open file \"") + path + "\". " +
                             std::strerror(errno));
}

void TJSFileopen::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Without a descriptor, Size and Position both give 0, so left is 0 and the call returns false.
// Example: size 100, position 90, count 50 gives 10 bytes.
bool TJSFileopen::Read(std::int64_t count, std::string& out) {
  std::int64_t position = Position();
  std::int64_t left = Size() - position;
  // A position past the end gives a negative left, which also reads nothing.
  if (fd_ < 0 || left <= 0) return false;
  out.resize(static_cast<std::size_t>(std::min({count, left, kMaxRead})));
  std::size_t got = 0;
  // read can return fewer bytes than asked, so this loops. EINTR retries, while 0 or an error
  // stops. out is then cut to what arrived, and the call still returns true even if nothing came.
  while (got < out.size()) {
    ssize_t r = ::read(fd_, out.data() + got, out.size() - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  out.resize(got);
  return true;
}

bool TJSFileopen::Write(const std::string& bytes) { return fd_ >= 0 && WriteAll(fd_, bytes.data(), bytes.size()); }

std::int64_t TJSFileopen::Size() const {
  struct stat st;
  return fd_ >= 0 && ::fstat(fd_, &st) == 0 ? st.st_size : 0;
}

// As the platform's streams do: the position moves to the new end.
bool TJSFileopen::SetSize(std::int64_t size) {
  // Seeking before truncating means that shrinking 100 bytes to 10, or growing them to 200, leaves
  // the position at the new end.
  return fd_ >= 0 && size >= 0 && ::lseek(fd_, size, SEEK_SET) >= 0 && ::ftruncate(fd_, size) == 0;
}

std::int64_t TJSFileopen::Position() const {
  // Without a descriptor, or when lseek fails, the position reads as 0.
  off_t at = fd_ >= 0 ? ::lseek(fd_, 0, SEEK_CUR) : -1;
  return at < 0 ? 0 : at;
}

bool TJSFileopen::SetPosition(std::int64_t position) {
  return fd_ >= 0 && position >= 0 && ::lseek(fd_, position, SEEK_SET) >= 0;
}

}  // namespace mirvanel
