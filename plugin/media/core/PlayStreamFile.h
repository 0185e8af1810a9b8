// The audio library's view of the temporary file while Tuserplaydown fills
// it: the user-file callback StreamFileProc and the read side it works on.
// Every callback runs on the channel's thread; Cancel comes from the window
// thread so that a stop never waits out a read.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "plugin/media/core/Tuserplaydown.h"

namespace mirvanel::fennimo {

class PlayStreamFile {
public:
  // How long a read waits for bytes that have not arrived.
  static constexpr int kReadWaitMs = 3000;
  // How long the length waits for the download to know it.
  static constexpr int kLengthWaitMs = 15000;

  PlayStreamFile(std::shared_ptr<Tuserplaydown> download, const std::string& tempPath);
  ~PlayStreamFile();
  PlayStreamFile(const PlayStreamFile&) = delete;
  PlayStreamFile& operator=(const PlayStreamFile&) = delete;

  bool Opened() const { return fd_ >= 0; }
  // Every wait ends at once and later calls answer the end.
  void Cancel() { cancelled_ = true; }
  Tuserplaydown& Download() const { return *download_; }

  std::int64_t Read(void* buffer, std::int64_t count);
  std::int64_t Length();
  bool Seek(std::int64_t offset);
  void Close();

private:
  // Whether bytes from..to of the file are in it (the start, or the tail fetched first).
  bool Arrived(std::int64_t from, std::int64_t to) const;

  std::shared_ptr<Tuserplaydown> download_;
  int fd_ = -1;
  std::int64_t position_ = 0;  // the channel thread's alone
  std::atomic<bool> cancelled_{false};
};

// The callback handed to StreamCreateFileUser, user = the PlayStreamFile.
// Reads answer the bytes read, 0 at the end (or when the download ended
// without them), -1 when they are still on their way after kReadWaitMs.
std::int64_t StreamFileProc(int action, std::int64_t param1, void* param2, void* user);

}  // namespace mirvanel::fennimo
