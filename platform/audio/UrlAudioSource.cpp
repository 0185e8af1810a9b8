/*
 * Downloads an http(s) address on a background thread into an unnamed temporary file and answers
 * reads from it with pread at its own position. The threads share only atomics and the client
 * pointer. downloaded_ grows after each pwrite, total_ comes from Content-Length and is fixed once
 * the download ends, and finished_, failed_ and answered_ describe the outcome. open starts the
 * thread. close aborts the request under clientMutex_, joins the thread and closes the file; the
 * destructor calls close.
 */
#include "platform/audio/UrlAudioSource.h"

#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "common/httpmedia/THTTPSend2.h"

namespace mirvanel {

namespace {

// An unnamed file in the temporary folder: nothing is left behind, whatever happens.
int TemporaryFile() {
  const char* dir = std::getenv("TMPDIR");
  // TMPDIR is used only when it is an absolute path.
  std::string folder = dir && *dir == '/' ? dir : "/tmp";
  // O_TMPFILE makes a file with no name. Where it fails, a named file is made and unlinked at
  // once.
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string name = folder + "/mirvanel-audio-XXXXXX";
  fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}

int64_t ContentLength(const std::vector<std::string>& headers) {
  for (const std::string& line : headers) {
    // 15 is the length of "CONTENT-LENGTH:", matched without case.
    if (strncasecmp(line.c_str(), "CONTENT-LENGTH:", 15) != 0) continue;
    char* end = nullptr;
    errno = 0;
    long long v = std::strtoll(line.c_str() + 15, &end, 10);
    // "Content-Length: 5000" gives 5000. A zero, negative, empty or overflowing value gives -1.
    // Only the first such header counts.
    return errno == 0 && end != line.c_str() + 15 && v > 0 ? v : -1;
  }
  return -1;
}

}  // namespace

bool UrlAudioSource::IsSupported(const std::string& url) {
  return strncasecmp(url.c_str(), "http://", 7) == 0 || strncasecmp(url.c_str(), "https://", 8) == 0;
}

UrlAudioSource::~UrlAudioSource() { close(); }

bool UrlAudioSource::open() {
  fd_ = TemporaryFile();
  if (fd_ < 0) return false;
  thread_ = std::thread(&UrlAudioSource::download, this);
  return true;
}

void UrlAudioSource::download() {
  httpmedia::THTTPSend2 http;
  {
    // cancel_ is checked and client_ published under the lock abortDownload takes, so an abort
    // either sees the client or is seen here.
    std::lock_guard<std::mutex> lock(clientMutex_);
    if (cancel_) {
      failed_ = true;
      finished_ = true;
      return;
    }
    client_ = &http;
  }
  http.Reset();
  http.BodyToCaller = true;
  // 206 (partial content) is accepted as well as 200.
  auto good = [](int code) { return code == 200 || code == 206; };
  http.OnHeadersReceived = [&](HttpClientCore& c) {
    answered_ = true;
    if (!good(c.ResultCode)) {
      failed_ = true;
      return;
    }
    total_ = ContentLength(c.Headers);
  };
  http.Sock->OnDataReceived = [&](net::TcpSocket&, const char* data, int64_t length) {
    if (failed_ || length <= 0) return;
    // A failed write stops the request, as the file would otherwise have a gap.
    if (!received(data, static_cast<size_t>(length))) {
      failed_ = true;
      http.Abort();
    }
  };
  bool ok = http.HTTPMethod("GET", url_);
  {
    std::lock_guard<std::mutex> lock(clientMutex_);
    client_ = nullptr;
  }
  if (!ok || !good(http.ResultCode)) failed_ = true;
  // Any result code but 500 counts as an answer, even when the header callback never ran.
  if (http.ResultCode != 500) answered_ = true;
  // Once all of it is here its size is certain, Content-Length or not.
  if (!failed_) total_ = downloaded_.load();
  finished_ = true;
}

bool UrlAudioSource::received(const char* data, size_t size) {
  // Only this thread writes downloaded_, so it is read once and advanced after each write. Readers
  // never see bytes that are not in the file.
  int64_t at = downloaded_;
  while (size > 0) {
    ssize_t n = ::pwrite(fd_, data, size, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
    at += n;
    downloaded_ = at;
  }
  return true;
}

int64_t UrlAudioSource::read(void* buffer, size_t count) {
  int64_t total = total_;
  // Once the size is known, reading at or past it is the end.
  if (total >= 0 && position_ >= total) return 0;
  int64_t have = downloaded_ - position_;
  if (have <= 0) {
    // With nothing new: not yet while downloading, then failure or end depending on how the
    // download ended.
    if (!finished_) return kNotYet;
    return failed_ ? kFailed : 0;
  }
  // At position 1000 with 1500 downloaded, a request for 4096 bytes reads 500.
  size_t want = std::min(count, static_cast<size_t>(have));
  for (;;) {
    ssize_t n = ::pread(fd_, buffer, want, position_);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return kFailed;
    position_ += n;
    return n;
  }
}

bool UrlAudioSource::seek(int64_t offset) {
  int64_t total = total_;
  // Seeks past the downloaded bytes are allowed; reads there answer not yet until the bytes
  // arrive.
  if (offset < 0 || (total >= 0 && offset > total)) return false;
  position_ = offset;
  return true;
}

AudioError UrlAudioSource::failure() {
  if (!finished_ || !failed_) return AudioError::Ok;
  // A server that answered gives FileOpen; no answer gives Network.
  return answered_ ? AudioError::FileOpen : AudioError::Network;
}

void UrlAudioSource::abortDownload() {
  std::lock_guard<std::mutex> lock(clientMutex_);
  cancel_ = true;
  if (client_) client_->Abort();
}

void UrlAudioSource::close() {
  abortDownload();
  if (thread_.joinable()) thread_.join();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace mirvanel
