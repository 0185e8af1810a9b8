/*
 * Formats one debug log entry and appends it to the log file in the given folder or the data
 * folder. The entry is a header line with the title and local date and time, then the text cut to
 * kDebugLogTextMax bytes. It is built whole before the file is opened, then written under a
 * process-wide lock.
 */
#include "engine/DebugLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "common/RecordText.h"
#include "common/LocalDateText.h"
#include "platform/Folders.h"

namespace mirvanel {

std::string DebugLogPath() { return DataFolder() + "/" + kDebugLogName; }

bool WriteDebugLog(std::string_view title, std::string_view text, const std::string& folder) {
  std::string entry = "====== (";
  entry.append(title);
  entry += ") ";
  entry += FormatLocalDateTime(LocalNow());
  entry += " ======\n";
  entry.append(text.substr(0, Utf8CutLength(text, kDebugLogTextMax)));
  entry += '\n';

  const std::string path = folder.empty() ? DebugLogPath() : folder + "/" + kDebugLogName;
  // One entry per write keeps entries whole when several threads log.
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  // O_APPEND puts each write at the current end of the file; the 0600 mode applies only when the
  // file is created.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const char* p = entry.data();
  std::size_t left = entry.size();
  bool ok = true;
  // write may take fewer bytes than offered, so the loop moves past each partial write; an
  // interrupted call is retried, and any other error stops the loop and gives false.
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  ::close(fd);
  return ok;
}

}  // namespace mirvanel
