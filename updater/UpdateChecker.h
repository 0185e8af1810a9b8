// The work behind the library's two exports, for one program folder.
#pragma once

#include <cstdint>
#include <string>

#include "common/UpdateOwner.h"
#include "updater/UpdateLine.h"
#include "updater/UpdateServices.h"

namespace mirvanel::updater {

class UpdateChecker {
public:
  UpdateChecker(std::string programFolder, UpdateServices services, const UpdateOwner* owner);

  // 1 when pending files wait for the launcher (after telling the user), else 0.
  int32_t findUpdate();

  // Fetches the list and works through it: 0 nothing more to do, 1 a
  // finishing program was started, 2 files are pending and the user agreed
  // to restart now.
  int32_t checkUpdate(const std::string& listAddress);

  // Downloads larger than this stop unsaved; tests lower it.
  static constexpr int64_t kMaxDownloadBytes = 512LL * 1024 * 1024;
  void setDownloadLimit(int64_t bytes) { downloadLimit_ = bytes; }

private:
  enum class Next { Line, Stop };

  Next runLine(const std::string& text, int number);
  Next runFileLine(const UpdateLine& line, int number);
  bool download(const UpdateLine& line, const std::string& savePath, bool inPlace, bool executable, int number);
  bool ask(const UpdateLine& line);
  void recordVersion(const UpdateLine& line);
  void log(int number, const std::string& text);

  std::string folder_;
  UpdateServices services_;
  const UpdateOwner* owner_;
  bool restartWanted_ = false;
  bool finisherStarted_ = false;
  int64_t downloadLimit_ = kMaxDownloadBytes;
};

}  // namespace mirvanel::updater
