/*
 * Runs one movie download on its own thread. Execute empties the temporary folder, asks HEAD for
 * the size, creates a fresh file and streams the GET body into it through ReceiveData. The window
 * thread reads the atomic size, count and flags while the worker writes them, and the messages
 * tell it when to look.
 */
#include "plugin/media/core/Tdownload.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "plugin/media/core/Tuserplaydown.h"

namespace mirvanel::fennimo {

namespace fs = std::filesystem;

Tdownload::Tdownload(std::shared_ptr<MessageTarget> target, std::string fileName, std::string address,
                     std::string savedAs, std::string tempFolder)
    : target_(std::move(target)),
      address_(std::move(address)),
      fileName_(std::move(fileName)),
      savedAs_(std::move(savedAs)),
      tempFolder_(std::move(tempFolder)) {}

Tdownload::~Tdownload() {
  Abort();
  WaitFor();
  if (fd_ >= 0) ::close(fd_);
}

void Tdownload::Start() {
  // A second Start does nothing while the thread is still joinable, even once it has finished.
  if (thread_.joinable()) return;
  thread_ = std::thread(&Tdownload::Execute, this);
}

void Tdownload::Abort() {
  terminated_ = true;
  http_.Abort();
}

void Tdownload::WaitFor() {
  if (thread_.joinable()) thread_.join();
}

std::string Tdownload::GetUniqueFileName(const std::string& folder, const std::string& name) {
  std::string path = folder + name;
  std::error_code ec;
  // symlink_status is used, so a dangling link still counts as taken. If "clip.avi" is taken, the
  // result is "clip[1].avi". A leading dot, as in ".clip", is not an extension, giving ".clip[1]".
  if (!fs::exists(fs::symlink_status(path, ec))) return path;
  std::string stem = name, extension;
  std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) {
    stem = name.substr(0, dot);
    extension = name.substr(dot);
  }
  for (int i = 1;; ++i) {
    path = folder + stem + "[" + std::to_string(i) + "]" + extension;
    if (!fs::exists(fs::symlink_status(path, ec))) return path;
  }
}

void Tdownload::ClearFolder(const std::string& folder) {
  std::error_code ec;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
    std::error_code e;
    if (entry.is_regular_file(e) && !entry.is_symlink(e)) fs::remove(entry.path(), e);
  }
}

void Tdownload::Send(unsigned message) {
  if (target_) target_->send(message, 0, 0, 0);
}

void Tdownload::Execute() {
  // The folder is emptied even when the file goes to savedAs.
  ClearFolder(tempFolder_);
  http_.Reset();
  // An error page's length is not the movie's.
  if (!terminated_ && http_.HTTPMethod("HEAD", address_) && http_.ResultCode == 200)
    size_ = Tuserplaydown::ContentLength(http_.Headers);
  else
    size_ = -1;

  if (!savedAs_.empty()) {
    path_ = savedAs_;
  } else {
    std::error_code ec;
    fs::create_directories(tempFolder_, ec);
    path_ = GetUniqueFileName(tempFolder_, fileName_);
  }
  // A new file, only ours to read and never executable, whatever was there.
  ::unlink(path_.c_str());
  // O_EXCL with O_NOFOLLOW: if anything reappears at the path after the unlink, open fails, no GET
  // is made and only the two closing messages follow.
  fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd_ >= 0) ::flock(fd_, LOCK_EX | LOCK_NB);

  if (fd_ >= 0 && !terminated_) {
    http_.Reset();
    http_.BodyToCaller = true;
    http_.OnHeadersReceived = [this](HttpClientCore& c) { accepted_ = c.ResultCode == 200; };
    http_.Sock->OnDataReceived = [this](net::TcpSocket&, const char* data, std::int64_t length) {
      ReceiveData(data, length);
    };
    tick_ = std::chrono::steady_clock::now();
    bool ok = http_.HTTPMethod("GET", address_);
    // Cleared so the client keeps no callback into this download once the GET is over.
    http_.Sock->OnDataReceived = nullptr;
    http_.OnHeadersReceived = nullptr;
    const std::int64_t size = size_;
    // A size of 0 or less means no length was known, so any count passes; a size of 1000 with 999
    // received fails.
    succeeded_ = ok && accepted_ && !terminated_ && fd_ >= 0 && (size <= 0 || received_ == size);
  }
  Send(kMovieProgressMessage);
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  // Sent after the file is closed, so 2027 arrives only once the writes are done.
  Send(kMovieDoneMessage);
}

void Tdownload::ReceiveData(const char* data, std::int64_t length) {
  if (terminated_ || fd_ < 0 || !accepted_ || length <= 0) return;
  while (length > 0) {
    ssize_t n = ::write(fd_, data, static_cast<std::size_t>(length));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A full disk: the file is not the movie any more.
      ::close(fd_);
      fd_ = -1;
      http_.Abort();
      return;
    }
    data += n;
    length -= n;
    received_ += n;
  }
  // Checked after the whole block is written, so the file holds more than 5 MiB before 2025 goes
  // out. From then on, progress follows at most once a second.
  if (!opened_ && received_ > kMovieOpenBytes) {
    opened_ = true;
    Send(kMovieOpenMessage);
  }
  auto now = std::chrono::steady_clock::now();
  if (opened_ && now - tick_ > std::chrono::milliseconds(1000)) {
    Send(kMovieProgressMessage);
    tick_ = now;
  }
}

}  // namespace mirvanel::fennimo
