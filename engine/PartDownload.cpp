#include "engine/PartDownload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/FileHelpers.h"
#include "common/TextHelpers.h"
#include "engine/PartLengths.h"
#include "engine/TransferTexts.h"

namespace mirvanel {

namespace {

bool Exists(const std::string& path) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0;
}

std::int64_t SizeOf(int fd) {
  struct stat st {};
  return fstat(fd, &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

bool WriteAt(int fd, const char* data, std::size_t length, std::int64_t offset) {
  while (length > 0) {
    const ssize_t put = pwrite(fd, data, length, static_cast<off_t>(offset));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    data += put;
    length -= static_cast<std::size_t>(put);
    offset += put;
  }
  return true;
}

std::string WriteFailedText(const std::string& target) {
  return target + " 파일에 쓸 수 없습니다. (" + std::strerror(errno) + ")";
}

std::string SizeMismatchText(std::int64_t got, std::int64_t stored) {
  return "받은 파일의 크기(" + FormatThousands(got) + ")가 저장된 크기(" + FormatThousands(stored) + ")와 다릅니다.";
}

class FileCloser {
public:
  explicit FileCloser(int fd) : fd_(fd) {}
  ~FileCloser() {
    if (fd_ >= 0) close(fd_);
  }
  FileCloser(const FileCloser&) = delete;
  FileCloser& operator=(const FileCloser&) = delete;

private:
  int fd_;
};

}  // namespace

bool PartDownload::CleanFileName(std::string_view name, std::string& clean) {
  RemoveInvalidFileChars(name, clean);
  // A NUL would cut the path short at the system call.
  clean.erase(std::remove(clean.begin(), clean.end(), '\0'), clean.end());
  return !(clean.empty() || clean == "." || clean == "..");
}

std::string PartDownload::UniqueFileName(const std::string& path) {
  std::string unique = path;
  GetUniqueFileName(path, unique);
  return unique;
}

ExistAction PartDownload::ChooseTarget(std::string& target) {
  if (!Exists(target)) return ExistAction::Overwrite;
  const PartDownloadSettings settings = host_.Settings();
  const int answer = settings.existNoAlert ? settings.existMethod : host_.AskExists(target);
  switch (answer) {
    case 1:
      target = UniqueFileName(target);
      return ExistAction::NewName;
    case 2:
      return ExistAction::Skip;
    case 3:
      return ExistAction::Resume;
    default:
      return ExistAction::Overwrite;
  }
}

bool PartDownload::Run(const Job& job) {
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (job.resume ? 0 : O_TRUNC);
  const int fd = open(job.target.c_str(), flags, 0644);
  if (fd < 0) {
    host_.SetError(true, WriteFailedText(job.target));
    return false;
  }
  FileCloser closer(fd);

  PartLengths lengths(job.size, job.parts.size());
  std::size_t first = 0;
  std::int64_t position = 0;
  if (!FirstPart(job, fd, lengths, first, position)) return false;
  host_.Restart(position);

  for (std::size_t i = first; i < job.parts.size(); ++i) {
    if (host_.Terminated()) break;
    if (!FetchPart(job, fd, i, lengths, position)) return false;
  }
  if (host_.Terminated()) {
    host_.SetError(true, kDownloadCancelled);
    return false;
  }
  // Parts that are all there but add up to another size are not this file.
  const std::int64_t size = SizeOf(fd);
  if (size != job.size) {
    host_.SetError(true, SizeMismatchText(size, job.size));
    return false;
  }
  return true;
}

bool PartDownload::FirstPart(const Job& job, int fd, PartLengths& lengths, std::size_t& first,
                             std::int64_t& position) {
  first = 0;
  position = 0;
  if (job.resume && job.parts.size() > 1) {
    std::string address = job.parts.front();
    if (!job.fromList && !source_.ResolveAttachmentUrl(address)) {
      host_.SetError(true, kResumeAddressNotFound);
      return false;
    }
    // A length that cannot be this file's part size (0, an error page's)
    // would say nothing about where to go on.
    const std::int64_t partSize = source_.HeadLength(address);
    if (!lengths.Fits(partSize)) {
      if (!host_.AskYesNo(kResumeUnknownQuestion)) {
        host_.SetError(true, kResumeUnsupported);
        return false;
      }
    } else {
      // The last part is always fetched again: a local file as long as the
      // stored one (or longer) cannot be told apart from a damaged one.
      lengths.SetPartSize(partSize);
      const std::int64_t whole = SizeOf(fd) / partSize;
      first = static_cast<std::size_t>(std::min<std::int64_t>(whole, static_cast<std::int64_t>(job.parts.size()) - 1));
      position = static_cast<std::int64_t>(first) * partSize;
    }
  }
  // Resuming keeps only the whole parts before the resume point; every other
  // start begins with an empty file.
  if (ftruncate(fd, static_cast<off_t>(position)) != 0) {
    host_.SetError(true, WriteFailedText(job.target));
    return false;
  }
  return true;
}

bool PartDownload::FetchPart(const Job& job, int fd, std::size_t index, PartLengths& lengths,
                             std::int64_t& position) {
  const std::string& entry = job.parts[index];
  const std::int64_t partStart = position;
  const int tries = std::max(1, host_.Settings().tries);
  const char* lead = job.retryLead ? job.retryLead : kTransferErrorLead;

  std::string address = entry;
  if (!job.fromList) {
    bool resolved = false;
    for (int t = 1; t <= tries && !host_.Terminated(); ++t) {
      address = entry;
      if (source_.ResolveAttachmentUrl(address)) {
        resolved = true;
        break;
      }
      host_.SetError(true, RetryText(kBadAddressLead, partStart, host_.Settings().retryWait, t));
      host_.Notice();
      host_.Wait(host_.Settings().retryWait);
      host_.ClearErrorFlag();
    }
    if (host_.Terminated()) return true;  // the caller reports the cancel
    if (!resolved) {
      host_.SetError(true, GaveUpText(tries));
      return false;
    }
  }

  bool writeFailed = false;
  for (int t = 1; t <= tries; ++t) {
    if (host_.Terminated()) return true;
    std::int64_t written = 0;
    const PartSource::Reply reply = source_.Get(address, [&](const PartSource::Reply& head, char* data,
                                                             std::size_t length) {
      // Only a 200 body is the part; an error page must never reach the file.
      // Nothing more is written once the job is cancelled.
      if (head.status != 200 || host_.Terminated()) return false;
      if (!WriteAt(fd, data, length, position)) {
        writeFailed = true;
        return false;
      }
      position += static_cast<std::int64_t>(length);
      written += static_cast<std::int64_t>(length);
      host_.Data(data, length, position);
      return !host_.Terminated();
    });
    if (writeFailed) {
      host_.SetError(true, WriteFailedText(job.target));
      return false;
    }
    const bool whole = reply.ok && reply.status == 200 && written > 0 &&
                       (reply.contentLength < 0 || written == reply.contentLength);
    if (whole && lengths.Accept(index, written)) return true;
    if (host_.Terminated()) return true;
    if (whole && reply.contentLength >= 0) {
      // All the server meant to send, of another length: not this file's part.
      host_.SetError(true, SizeMismatchText(partStart + written, job.size));
      position = partStart;
      if (ftruncate(fd, static_cast<off_t>(partStart)) != 0) host_.SetError(true, WriteFailedText(job.target));
      return false;
    }

    const int wait = host_.Settings().retryWait;
    host_.SetError(true, RetryText(lead, partStart, wait, t));
    // No byte of a failed try may stay behind the part's start.
    position = partStart;
    if (ftruncate(fd, static_cast<off_t>(partStart)) != 0) {
      host_.SetError(true, WriteFailedText(job.target));
      return false;
    }
    host_.Restart(partStart);
    host_.Notice();
    host_.Wait(wait);
    host_.ClearErrorFlag();
  }
  if (host_.Terminated()) return true;
  host_.SetError(true, GaveUpText(tries));
  return false;
}

}  // namespace mirvanel
