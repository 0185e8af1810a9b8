// The update check of every start: loads the update library from the program
// folder, lets it finish an update still pending and, at most once a day,
// check the update list. When the program must restart for an update, it
// starts the launcher and asks the main window (message 2023) to close. The
// window never waits for it when it closes: Stop() makes the library end its
// transfer, the targets are closed by their owners, and the object is joined
// only when the window object itself goes, after the window is gone.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/UpdateOwner.h"
#include "platform/MessageTarget.h"

namespace mirvanel {

// The update server: the one place its address is set.
inline constexpr const char* kUpdateServer = "https://mirvanel.github.io";
inline constexpr const char* kUpdateListPath = "/tools/mirvanel/install/update.php?v=";
// The local-machine registry value of the last daily check, as ISO text.
inline constexpr const char* kLastUpdateTimePath = "software\\mirvanel\\lastupdatetime";

class Tupdate {
public:
  struct Setup {
    std::string programFolder;           // holds the library and the launcher
    std::string programPath;             // the program the launcher starts again
    std::vector<std::string> arguments;  // the program's own arguments
    std::string version;                 // the program's file version, "a.b.c.d"
    std::shared_ptr<MessageTarget> window;
    // The library's notices (kUpdateNotice) and questions (kUpdateQuestion,
    // answered 1 for yes): its caption in wParam and the text in lParam, each
    // a UTF-8 const char*.
    std::shared_ptr<MessageTarget> asker;
  };
  enum : unsigned { kUpdateNotice = 1, kUpdateQuestion = 2 };

  explicit Tupdate(Setup setup);
  ~Tupdate();  // stops and joins
  Tupdate(const Tupdate&) = delete;
  Tupdate& operator=(const Tupdate&) = delete;

  void Start();
  // Safe from any thread: the library ends its transfer and asks nothing more.
  void Stop() { stopping_ = true; }
  void Join();

  // kUpdateServer + kUpdateListPath + version.
  static std::string UpdateListAddress(const std::string& version);
  // The launcher, the program path and each argument, in order: an argument
  // list, never a shell line.
  static std::vector<std::string> LauncherArguments(const Setup& setup);

private:
  void Execute();
  bool DueForDailyCheck();
  void LaunchAndClose();
  UpdateOwner Owner();

  Setup setup_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

}  // namespace mirvanel
