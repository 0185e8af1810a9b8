// The work of an upload job, apart from how it reaches the blog
// (UploadChannel) and the windows (UploadHost): the storage post's upload
// mark and its question, each queued file cut into parts with retries, the
// index post and its category, and a notice after every file and retry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/UploadQueue.h"

namespace mirvanel {

inline constexpr const char* kMarkTag = "lastupload";
inline constexpr const char* kMarkRefused = "현재 다른 업로드 정보가 있어 취소하였습니다.";
inline constexpr const char* kNoPartAddress =
    "결과 주소가 없습니다. 업로드가 정상적으로 되지 않았습니다. 일단은 프로그램 설정에서 한번에 업로드 가능한 "
    "최대분할 크기를 확인해 보세요.";
inline constexpr const char* kNoPostId = "postid 값을 찾을수 없습니다.";
inline constexpr const char* kFileChanged = "업로드 중에 파일의 크기가 바뀌었습니다.";
inline constexpr const char* kEmptyFile = "크기가 0인 파일은 업로드할 수 없습니다.";
inline constexpr const char* kCategoryNotSet = "폴더(카테고리)를 지정하지 못했습니다.";

struct UploadSettings {
  int tries = 5;            // c_upload_fragretry: retries after the first try
  int retryWait = 10;       // c_upload_retrytime, seconds
  bool autoRemove = false;  // c_transautodelete
};

class UploadChannel {
public:
  virtual ~UploadChannel() = default;
  // Stores size bytes of fd from start as one media object; the part's
  // address, or the error text. fileSize is the size the file had when its
  // upload began.
  virtual std::string SendPart(int fd, std::int64_t start, std::int64_t size, std::int64_t fileSize,
                               std::string& address) = 0;
  // The unpublished index post; its id, or the error text.
  virtual std::string NewPost(const std::string& title, const std::string& description, std::string& postId) = 0;
  // Files the post into the job's folder; the error text when the blog
  // refused or did not answer.
  virtual std::string SetCategory(const std::string& postId) = 0;
  // The storage post's upload mark.
  virtual std::string ReadMark(std::string& value) = 0;
  virtual std::string WriteMark(const std::string& value) = 0;
  // Empties the mark at the end of the job, also after a cancel: a mark left
  // behind makes every later upload ask about it.
  virtual std::string ClearMark() = 0;
};

class UploadHost {
public:
  virtual ~UploadHost() = default;
  virtual bool Terminated() = 0;
  virtual bool Wait(int seconds) = 0;
  virtual UploadSettings Settings() = 0;
  virtual bool AskYesNo(const std::string& question) = 0;  // 2044
  virtual void Notice() = 0;                               // 2024
  virtual void Log(const std::string& text) = 0;           // 2027: a plain log line
  virtual void AddError() = 0;
  virtual int ErrorCount() = 0;
  virtual void SetAutoRemove() = 0;
  // "시작시간" of the mark: the local date and time as text.
  virtual std::string NowText() = 0;

  // The progress record.
  virtual void SetTotal(int total) = 0;
  virtual void BeginItem(int current, const std::string& path) = 0;  // clears error, text and post id
  virtual void BeginFile(std::int64_t size) = 0;                     // bytes done, parts and speed to 0
  virtual void BeginPart(std::int64_t start, std::int64_t size) = 0; // bytes done := start
  virtual void SetPartNumber(int parts) = 0;
  virtual void SetPostId(const std::string& postId) = 0;
  virtual void SetError(bool error, const std::string& text) = 0;
  virtual void ClearErrorFlag() = 0;
};

class UploadJob {
public:
  UploadJob(UploadHost& host, UploadChannel& channel, UploadQueue& queue, std::int32_t splitMiB,
            bool hasPlace)
      : host_(host), channel_(channel), queue_(queue), splitMiB_(splitMiB), hasPlace_(hasPlace) {}

  // The whole job; returns when the queue is done or the job was cancelled.
  void Run();

  // The question asked when another upload left its mark.
  static std::string MarkQuestion(const std::string& mark);
  static std::string MarkValue(const std::string& now, std::size_t files, std::int64_t bytes);

private:
  // false when the job must stop before its first file.
  bool TakeMark();
  void UploadOne(const std::string& path);
  void UploadFile(int fd);
  void PostIndex(const std::string& path, std::int64_t size);

  UploadHost& host_;
  UploadChannel& channel_;
  UploadQueue& queue_;
  std::int32_t splitMiB_;
  bool hasPlace_;

  // The current item.
  bool error_ = false;
  std::string errorText_;
  std::vector<std::string> parts_;
  std::int64_t fileSize_ = 0;
  std::string postId_;

  void Fail(const std::string& text);
};

}  // namespace mirvanel
