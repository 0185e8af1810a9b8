// One stored file rebuilt from its parts: what to do when the target exists,
// resuming, the parts in order with retries, and the checks that keep a
// wrong file from passing as done. Shared by the jobs that download from an
// index post and from a seed; each hands in its way of reaching the parts
// (PartSource) and of reporting (PartDownloadHost).
//
// The file on disk always holds whole good bytes from its start: a failed
// try is cut back to its part's start before the next one, and a file that
// stops early stays as far as it got, so a later resume continues it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/WindowMessages.h"

namespace mirvanel {

class PartLengths;

inline constexpr const char* kResumeUnknownQuestion =
    "분할크기를 확인할수 없어 이어받기가 지원되지 않습니다. 그냥 덮어 씌우시겠습니까?";
inline constexpr const char* kResumeUnsupported = "이어받기가 지원되지 않습니다.";
inline constexpr const char* kResumeAddressNotFound = "이어받기 파일주소를 찾을수 없습니다.";

// What to do with a target that exists (the answer to 2034).
enum class ExistAction { Overwrite = 0, NewName = 1, Skip = 2, Resume = 3 };

struct PartDownloadSettings {
  int tries = 5;                // c_upload_fragretry
  int retryWait = 10;           // c_upload_retrytime, seconds
  bool existNoAlert = false;    // c_download_existnoalert
  int existMethod = 0;          // c_download_existmethod
};

class PartSource {
public:
  struct Reply {
    bool ok = false;                 // the exchange went through (no socket error, no abort)
    int status = 0;                  // 0 when no status line came
    std::int64_t contentLength = -1; // -1 when the reply gave none
  };
  // Each block of the body; reply already holds the status and length.
  // false aborts the request.
  using Body = std::function<bool(const Reply& reply, char* data, std::size_t length)>;

  virtual ~PartSource() = default;
  virtual Reply Get(const std::string& address, const Body& body) = 0;
  // The Content-Length of a HEAD reply; -1 when unknown.
  virtual std::int64_t HeadLength(const std::string& address) = 0;
  // Turns an attachment page address into the part's own; false when it
  // cannot.
  virtual bool ResolveAttachmentUrl(std::string& address) = 0;
};

class PartDownloadHost {
public:
  virtual ~PartDownloadHost() = default;
  virtual bool Terminated() = 0;
  // Up to seconds; returns early (false) once terminated.
  virtual bool Wait(int seconds) = 0;
  // Read at every use: the settings may change while a job runs.
  virtual PartDownloadSettings Settings() = 0;
  virtual int AskExists(const std::string& path) = 0;
  virtual bool AskYesNo(const std::string& question) = 0;
  // The progress record's error flag and text.
  virtual void SetError(bool error, const std::string& text) = 0;
  virtual void ClearErrorFlag() = 0;
  // 2026 with lParam 0: a retry or the end of a file.
  virtual void Notice() = 0;
  // A received block was written; position is the file's length after it.
  virtual void Data(char* data, std::size_t length, std::int64_t position) = 0;
  // Bytes done := position and the speed is measured from there.
  virtual void Restart(std::int64_t position) = 0;
};

class PartDownload {
public:
  PartDownload(PartDownloadHost& host, PartSource& source) : host_(host), source_(source) {}

  // Decides what happens to target when it exists (by setting or by asking);
  // NewName moves target to a free name. A missing target is Overwrite.
  ExistAction ChooseTarget(std::string& target);

  struct Job {
    std::string target;
    std::vector<std::string> parts;
    bool fromList = false;         // the addresses are the parts' own; no resolving
    bool resume = false;
    std::int64_t size = 0;         // the stored size the result must have
    const char* retryLead = nullptr;  // lead of the retry text; the transfer one when null
  };
  // true when the file is complete; otherwise the host's error is set.
  bool Run(const Job& job);

  // The name without the characters file names may not hold (\ / : * ? " < >
  // |); false when nothing usable is left ("", "." or "..").
  static bool CleanFileName(std::string_view name, std::string& clean);
  // "name[n].ext" for the first n from 1 that does not exist.
  static std::string UniqueFileName(const std::string& path);

private:
  bool FirstPart(const Job& job, int fd, PartLengths& lengths, std::size_t& first, std::int64_t& position);
  bool FetchPart(const Job& job, int fd, std::size_t index, PartLengths& lengths, std::int64_t& position);

  PartDownloadHost& host_;
  PartSource& source_;
};

inline constexpr const char* kDownloadCancelled = "전송이 취소되었습니다.";
inline constexpr const char* kBadFileName = "파일 이름이 올바르지 않습니다.";

}  // namespace mirvanel
