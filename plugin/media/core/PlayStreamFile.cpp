/*
 * Serves the audio library's file callbacks from a temporary file that a Tuserplaydown is still
 * filling. Reads and the length poll the download every 10 ms. The wait ends when the bytes are
 * there, the download finishes, a cancel arrives or a time limit passes. The bytes are then read
 * with pread at the channel thread's own position.
 */
#include "plugin/media/core/PlayStreamFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/audio/AudioLibrary.h"

namespace mirvanel::fennimo {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kStep = std::chrono::milliseconds(10);

}  // namespace

PlayStreamFile::PlayStreamFile(std::shared_ptr<Tuserplaydown> download, const std::string& tempPath)
    : download_(std::move(download)) {
  fd_ = ::open(tempPath.c_str(), O_RDONLY | O_CLOEXEC);
}

PlayStreamFile::~PlayStreamFile() { Close(); }

void PlayStreamFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

bool PlayStreamFile::Arrived(std::int64_t from, std::int64_t to) const {
  std::int64_t needed = to;
  // Bytes at or after the tail's start count as present; below it they need the sequential
  // download. With the tail at 900 and 500 downloaded, 950..1000 has arrived, while 400..950 needs
  // 900 and has not.
  if (download_->TailFetched()) {
    std::int64_t tail = download_->TailStart();
    if (from >= tail) return true;
    needed = std::min(to, tail);
  }
  return download_->Downloaded() >= needed;
}

std::int64_t PlayStreamFile::Read(void* buffer, std::int64_t count) {
  if (fd_ < 0 || count <= 0 || cancelled_) return 0;
  const std::int64_t size = download_->Size();
  // A size at or below the position, such as an unknown -1, answers 0.
  std::int64_t end = std::min(position_ + count, size);
  if (end <= position_) return 0;
  Clock::time_point started = Clock::now();
  while (!Arrived(position_, end)) {
    if (cancelled_) return 0;
    if (download_->Finished()) {
      // What did arrive is still read; past it the file has ended.
      end = std::min(end, download_->Downloaded());
      if (end <= position_) return 0;
      break;
    }
    if (Clock::now() - started > std::chrono::milliseconds(kReadWaitMs)) return -1;
    std::this_thread::sleep_for(kStep);
  }
  for (;;) {
    // Retries after a signal; a short read returns the fewer bytes it got.
    ssize_t n = ::pread(fd_, buffer, static_cast<std::size_t>(end - position_), position_);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 0;
    position_ += n;
    return n;
  }
}

std::int64_t PlayStreamFile::Length() {
  Clock::time_point started = Clock::now();
  while (!download_->Ready() && !download_->Finished() && !cancelled_ &&
         Clock::now() - started < std::chrono::milliseconds(kLengthWaitMs))
    std::this_thread::sleep_for(kStep);
  // After the wait the size may still be unknown; whatever the download holds is returned.
  return cancelled_ ? -1 : download_->Size();
}

bool PlayStreamFile::Seek(std::int64_t offset) {
  if (offset < 0) return false;
  // Any offset is accepted, even past the end, where a later Read answers 0.
  position_ = offset;
  return true;
}

std::int64_t StreamFileProc(int action, std::int64_t param1, void* param2, void* user) {
  auto* file = static_cast<PlayStreamFile*>(user);
  if (!file) return 0;
  switch (action) {
    case kAudioFileClose:
      file->Close();
      return 0;
    case kAudioFileRead:
      return file->Read(param2, param1);
    case kAudioFileLength:
      return file->Length();
    case kAudioFileSeek:
      return file->Seek(param1) ? 1 : 0;
    default:
      return 0;
  }
}

}  // namespace mirvanel::fennimo
