// A local file.
#pragma once

#include <atomic>
#include <string>

#include "platform/audio/AudioSource.h"

namespace mirvanel {

// A source that reads a file named by a path; it cannot be copied, and the path is moved in rather
// than copied.
class FileAudioSource : public AudioSource {
public:
  explicit FileAudioSource(std::string path) : path_(std::move(path)) {}
  ~FileAudioSource() override;
  FileAudioSource(const FileAudioSource&) = delete;
  FileAudioSource& operator=(const FileAudioSource&) = delete;

  bool open() override;
  int64_t read(void* buffer, size_t count) override;
  bool seek(int64_t offset) override;
  // Reading the atomic lets other threads ask for the size while the source is in use; -1 is its
  // value until set otherwise.
  int64_t size() override { return size_; }
  void close() override;

private:
  std::string path_;
  // -1 stands for no descriptor.
  int fd_ = -1;
  std::atomic<int64_t> size_{-1};  // read by other threads for the file position
};

}  // namespace mirvanel
