// Rebuilds one local file from the addresses of its parts: resume from the
// last whole part, retries that cut the file back to where the part began,
// and a check that what arrived is whole. The seed download uses it as is;
// the catalogue download can share it, handing in its own address resolving
// and retry text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/SeedPartClient.h"

namespace mirvanel {

inline constexpr std::string_view kResumeQuestionText =
    "분할크기를 확인할수 없어 이어받기가 지원되지 않습니다. 그냥 덮어 씌우시겠습니까?";
inline constexpr std::string_view kResumeUnsupportedText = "이어받기가 지원되지 않습니다.";
inline constexpr const char* kSeedRetryFormat = "에러가 난 %s 부터 %d초후 다시 시도합니다.(%d)";
inline constexpr const char* kTriesFailedFormat = "%d번 시도하였으나 실패하였습니다.";
inline constexpr std::string_view kSizeMismatchText = "받은 파일의 크기가 맞지 않습니다.";
inline constexpr std::string_view kFileOpenFailedText = "파일을 만들수 없습니다.";

// What the job's frame offers the flow.
class SeedPartDownloadHost {
public:
  virtual ~SeedPartDownloadHost() = default;
  virtual bool Terminated() = 0;
  // Waits up to seconds; false when the job was told to stop meanwhile.
  virtual bool WaitSeconds(int seconds) = 0;
  virtual int Tries() = 0;         // c_upload_fragretry
  virtual int RetrySeconds() = 0;  // c_upload_retrytime
  virtual void SetError(bool error, const std::string& text) = 0;
  virtual void SetBytesDone(std::int64_t bytes) = 0;
  // The current file's speed is measured afresh from here.
  virtual void ResetSpeed() = 0;
  // Message 2026: a retry was announced (the error text says which).
  virtual void NotifyRetry() = 0;
  // Message 2044; true for yes.
  virtual bool AskYesNo(const std::string& question) = 0;
  // A block was written; position is the file's length after it. Plug-in
  // hooks, progress, speed and throttle happen here.
  virtual void OnData(std::uint8_t* data, std::int32_t count, std::int64_t position) = 0;
  virtual SeedPartClient& Client() = 0;
};

struct SeedPartDownloadFile {
  std::string target;  // local path
  std::int64_t size = 0;
  std::vector<std::string> parts;
  bool resume = false;  // continue an existing target
};

// "#,###0": the number with a comma between each group of three digits.
std::string GroupThousands(std::int64_t value);

// True when the file arrived whole. Otherwise the host's error is set,
// unless the job was told to stop, and the file stays as far as it got so a
// later resume continues it.
bool DownloadSeedParts(const SeedPartDownloadFile& file, SeedPartDownloadHost& host, const char* retryFormat = kSeedRetryFormat);

}  // namespace mirvanel
