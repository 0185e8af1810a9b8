// The script's FTP object (myutil.newftp) on one libcurl handle: the control
// connection stays in the handle between calls, the object keeps the current
// folder and builds every address and path from it. Commands are sent as
// quote commands, so their reply codes come from the control channel; the
// script's ftpOnStatus hook sees every reply (true) and command (false).
#pragma once

#include <jsapi.h>

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "plugin/javascript/core/TJSMadeObject.h"

typedef void CURL;
struct curl_sockaddr;

namespace mirvanel {

class TJSftp : public TJSMadeObject {
public:
  TJSftp();
  ~TJSftp() override;

  // myutil.newftp: a new FTP object; null outside a run.
  static bool New(JSContext* cx, unsigned argc, JS::Value* vp);

  // Settings the script reads and writes.
  std::int32_t timeout = 300000;  // milliseconds
  std::string username = "anonymous";
  std::string password = "anonymous@";
  std::string targethost;
  std::string targetport = "21";
  bool passive = true;

  bool Login();
  bool Logout();
  bool List(const std::string& folder, std::string& listing);
  // The reply code of the command, 0 when none came.
  int Command(const std::string& command);
  void SetDirectFileName(const std::string& path) { directFile_ = path; }
  bool RetrieveFile(const std::string& name);
  bool StoreFile(const std::string& name);
  bool RenameFile(const std::string& from, const std::string& to);
  bool DeleteFile(const std::string& name);
  std::int64_t FileSize(const std::string& name);
  bool CreateDir(const std::string& name);
  bool DeleteDir(const std::string& name);
  const std::string& CurrentDir() const { return currentDir_; }
  bool ChangeWorkingDir(const std::string& folder);
  bool ChangeToRootDir() { return ChangeWorkingDir("/"); }

  // During a call from a script: where the status hook and Stop are found.
  void BeginCall(JSContext* cx, JS::HandleObject self) {
    cx_ = cx;
    self_ = self.address();
  }
  void EndCall() {
    cx_ = nullptr;
    self_ = nullptr;
  }

private:
  static int OnDebug(CURL*, int type, char* data, std::size_t size, void* self);
  static int OnProgress(void* self, std::int64_t, std::int64_t, std::int64_t, std::int64_t);
  static int OpenSocket(void* self, int purpose, struct curl_sockaddr* address);
  static int CloseSocket(void* self, int fd);
  // Stop (from the main thread): every socket of the handle is shut, so a
  // wait inside libcurl ends at once.
  void ShutSockets();
  void Status(bool response, const std::string& line);

  // The handle made ready for one operation (connection kept).
  void Prepare(const std::string& url);
  bool Perform();
  // Runs the commands after logging in (or on the kept connection).
  bool Quote(const std::vector<std::string>& commands);
  std::string PathOf(const std::string& name) const;
  std::string UrlOf(const std::string& path, bool folder) const;

  CURL* curl_ = nullptr;
  std::string currentDir_ = "/";
  std::string directFile_;
  std::string pendingIn_, pendingOut_;  // partial control-channel lines
  std::string watchedCommand_;
  int watchedCode_ = 0;
  bool watching_ = false;
  bool failedHook_ = false;
  std::mutex socketsMutex_;
  std::set<int> sockets_;  // under socketsMutex_
  JSContext* cx_ = nullptr;
  JSObject* const* self_ = nullptr;
};

}  // namespace mirvanel
