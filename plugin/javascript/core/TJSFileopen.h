// The script's file object (myutil.newfile): one open file at a time, read
// and written as text, as bytes or as Base64, with its size and position.
#pragma once

#include <jsapi.h>

#include <cstdint>
#include <string>

#include "plugin/javascript/core/TJSMadeObject.h"

namespace mirvanel {

class TJSFileopen : public TJSMadeObject {
public:
  // The modes scripts pass (share bits, above the low byte, are ignored).
  static constexpr std::int32_t fmOpenRead = 0;
  static constexpr std::int32_t fmOpenWrite = 1;
  static constexpr std::int32_t fmOpenReadWrite = 2;
  static constexpr std::int32_t fmCreate = 65535;

  ~TJSFileopen() override;

  // myutil.newfile: a new file object; null outside a run.
  static bool New(JSContext* cx, unsigned argc, JS::Value* vp);

  // Opens path (closing a previous file); throws the stream error text when
  // it cannot. fmOpenWrite never truncates; fmCreate does.
  void Open(const std::string& path, std::int32_t mode);
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // The most one read gives, as the other natives bound the texts they make.
  static constexpr std::int64_t kMaxRead = 64ll * 1024 * 1024;

  // At most count bytes from the position, never more than are left nor
  // more than kMaxRead; false at the end of the file (or without one).
  bool Read(std::int64_t count, std::string& out);
  bool Write(const std::string& bytes);
  std::int64_t Size() const;
  bool SetSize(std::int64_t size);
  std::int64_t Position() const;
  bool SetPosition(std::int64_t position);

private:
  int fd_ = -1;
};

}  // namespace mirvanel
