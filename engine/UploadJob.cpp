/*
 * Runs an upload job over the queue: before the first file it checks and writes the storage post's
 * mark, then sends each file in parts through the channel, posts the index and files it into a
 * category. The state of the current item (error_, errorText_, parts_, fileSize_, postId_) is
 * reset at the top of each loop turn and filled in order by UploadOne, UploadFile and PostIndex.
 * Fail records each failure and passes it on to the host. Cancellation is checked between steps,
 * and the mark is cleared only when this job wrote it.
 */
#include "engine/UploadJob.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/TextHelpers.h"
#include "engine/PartPlan.h"
#include "engine/TransferTexts.h"
#include "engine/UploadIndexPost.h"
#include "engine/UploadPartBody.h"
#include "platform/TextCodec.h"

namespace mirvanel {

namespace {

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Only a regular file passes, so a directory gets the "does not exist" text.
bool IsFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A path that cannot be stat'ed counts as 0 bytes, adding nothing to the mark's total.
std::int64_t SizeOfPath(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : 0;
}

}  // namespace

std::string UploadJob::MarkQuestion(const std::string& mark) {
  return std::string("저장소에 현재 업로드 상태의 정보가 있습니다.\r\n\r\n") +
         "같은 블로그에 동시에 업로드를 하면 파일이 사라지는 문제가 있을수 있습니다." + "\r\n\r\n" +
         "하지만 이 정보는 여러가지 이유로 갱신되지 않은 정보일 수 있습니다" + "\r\n\r\n" +
         "아래 최종 업로드 정보를 보고 판단하는 것도 하나의 방법입니다." + "\r\n\r\n" + "최종 업로드 정보 - " + mark +
         "\r\n\r\n" + "현재 업로드 상태를 무시하고 계속 진행하시겠습니까?";
}

std::string UploadJob::MarkValue(const std::string& now, std::size_t files, std::int64_t bytes) {
  std::string size;
  FormatFileSize(bytes, size);
  return "시작시간:" + now + ", 총파일갯수:" + std::to_string(files) + ", 총파일크기:" + size;
}

// Each call replaces the previous text, so the last failure is what the host and errorText_ hold.
void UploadJob::Fail(const std::string& text) {
  error_ = true;
  errorText_ = text;
  host_.SetError(true, text);
}

void UploadJob::Run() {
  host_.SetTotal(static_cast<int>(queue_.Size()));
  bool marked = false;
  std::size_t index = 0;
  Tuploadrec item;
  while (!host_.Terminated() && queue_.Next(index, item)) {
    // Files the view added while this one was in work count too.
    host_.SetTotal(static_cast<int>(queue_.Size()));
    error_ = false;
    errorText_.clear();
    postId_.clear();
    host_.BeginItem(static_cast<int>(index + 1), item.path);

    // A refused or cancelled mark returns here before marked is set, so another upload's mark is
    // never cleared.
    if (index == 0 && hasPlace_) {
      if (!TakeMark()) {
        queue_.Close();
        return;
      }
      marked = true;
    }

    parts_.clear();
    UploadOne(item.path);
    // A cancel skips the index post for the parts already sent, but the loop's end still closes
    // the queue and clears the mark.
    if (host_.Terminated()) break;
    if (!error_) PostIndex(item.path, fileSize_);
    if (!error_) {
      // The parts and the index post exist, so the file is stored and gets
      // its row; the user only learns that it is not in its folder.
      const std::string fault = channel_.SetCategory(postId_);
      if (!fault.empty()) host_.Log(std::string(kCategoryNotSet) + " " + fault);
    }
    if (error_)
      host_.AddError();
    else
      queue_.MarkDone(index);
    host_.Notice();
    ++index;
  }
  queue_.Close();
  // Only a mark this job wrote is cleared: another upload's mark stays.
  if (marked) channel_.ClearMark();
  // Removal after the job only happens when no item in the whole job counted an error.
  if (host_.ErrorCount() == 0 && host_.Settings().autoRemove) host_.SetAutoRemove();
}

bool UploadJob::TakeMark() {
  std::string mark;
  channel_.ReadMark(mark);
  // An empty mark means no other upload is recorded, so no question is asked.
  if (!mark.empty() && !host_.AskYesNo(MarkQuestion(mark))) {
    if (host_.Settings().autoRemove) {
      host_.SetAutoRemove();
    } else {
      Fail(kMarkRefused);
      host_.AddError();
      host_.Notice();
    }
    return false;
  }
  std::int64_t total = 0;
  const auto items = queue_.Items();
  // The total covers every item queued when the mark is written, not only the files still to come.
  for (const auto& queued : items) total += SizeOfPath(queued.path);
  channel_.WriteMark(MarkValue(host_.NowText(), items.size(), total));
  return true;
}

void UploadJob::UploadOne(const std::string& path) {
  if (!IsFile(path)) {
    Fail(FromExchangeText(BaseName(path)) + " 파일이 존재하지 않습니다.");
    return;
  }
  // Others may read the file meanwhile; a writer is caught by the size checks.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    Fail(FromExchangeText(BaseName(path)) + " 파일을 열 수 없습니다. (" + std::strerror(errno) + ")");
    return;
  }
  UploadFile(fd);
  close(fd);
}

void UploadJob::UploadFile(int fd) {
  // The size limit is checked before the zero-size check, and fileSize_ is kept for PostIndex in
  // either case.
  const std::int64_t limit = PartPlan::MaxFileSize(splitMiB_);
  const std::int64_t size = OpenFileSize(fd);
  fileSize_ = size;
  if (size > limit) {
    std::string limitText;
    FormatFileSize(limit, limitText);
    Fail("업로드 가능한 최대크기는 " + FormatThousands(limit) + " (" + limitText + ") 입니다.");
    return;
  }
  // An index of no parts could never be read back as a file.
  if (size <= 0) {
    Fail(kEmptyFile);
    return;
  }
  host_.BeginFile(size);
  const std::int64_t split = PartPlan::SplitBytes(splitMiB_);
  std::int64_t position = 0;
  int tries = 0;
  // With tries = 5 a part is sent at most six times: after each failure tries counts 1 to 5, and
  // the sixth failure finds tries >= 5 and gives up. A success resets the count for the next part.
  while (position < size && !host_.Terminated()) {
    const std::int64_t partSize = PartPlan::PartSize(size, position, split);
    host_.BeginPart(position, partSize);
    std::string address;
    const std::string fault = channel_.SendPart(fd, position, partSize, size, address);
    if (fault.empty()) {
      parts_.push_back(address);
      host_.SetPartNumber(static_cast<int>(parts_.size()));
      tries = 0;
      position += partSize;
      continue;
    }
    Fail(fault);
    if (host_.Terminated()) return;
    // Another try would read the same changed file.
    if (OpenFileSize(fd) != size) {
      Fail(kFileChanged);
      return;
    }
    const UploadSettings settings = host_.Settings();
    if (tries >= settings.tries) {
      // errorText_ still holds the channel's fault, which Fail(fault) set just above.
      Fail(errorText_ + " " + GaveUpText(settings.tries));
      return;
    }
    ++tries;
    Fail(RetryText(kTransferErrorLead, position, settings.retryWait, tries));
    host_.Notice();
    host_.Wait(settings.retryWait);
    // The error is cleared before the retry so that a later success leaves the item without an
    // error.
    error_ = false;
    host_.ClearErrorFlag();
  }
}

void UploadJob::PostIndex(const std::string& path, std::int64_t size) {
  // Blog texts are UTF-8; a name in another code page is read as such.
  const std::string name = FromExchangeText(BaseName(path));
  std::string postId;
  const std::string fault = channel_.NewPost(name, UploadIndexPost::Description(size, name, parts_), postId);
  if (!fault.empty()) {
    Fail(fault);
    return;
  }
  // A reply without a fault but also without an id still counts as a failure, since the category
  // step needs the id.
  if (postId.empty()) {
    Fail(kNoPostId);
    return;
  }
  postId_ = postId;
  host_.SetPostId(postId);
}

}  // namespace mirvanel
