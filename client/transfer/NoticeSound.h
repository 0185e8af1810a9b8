// Plays the short end-of-transfer sounds through the program's audio
// library, on a thread of its own so the window never waits for a file or a
// device. No library, no device or no file: silence, never an error.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace mirvanel {

class AudioLibraryLoader;

class NoticeSound {
public:
  // libraryPath: the audio library file (the program's plugin/ folder).
  explicit NoticeSound(std::string libraryPath);
  ~NoticeSound();
  NoticeSound(const NoticeSound&) = delete;
  NoticeSound& operator=(const NoticeSound&) = delete;

  // Starts playing the file; a sound still playing is cut off.
  void Play(const std::string& path);

private:
  void Run();
  void PlayNow(const std::string& path);

  const std::string libraryPath_;
  std::unique_ptr<AudioLibraryLoader> loader_;  // worker thread only
  bool ready_ = false;                          // worker thread only
  unsigned channel_ = 0;                        // worker thread only

  std::mutex mutex_;
  std::condition_variable wake_;
  std::string pending_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace mirvanel
