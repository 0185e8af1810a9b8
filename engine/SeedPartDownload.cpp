/*
 * Downloads one seed file from its part addresses into the target, writing through OutFile at a
 * tracked position. On resume, the first part's HEAD length gives the split, the file is cut back
 * to its last whole part, and the loop starts there; otherwise the file starts empty. Each part
 * gets up to host.Tries() tries, with its bytes cut back before every try. A part is kept only
 * when its whole body arrived with status 200 and PartLengths accepts its length. The file counts
 * as done only when both the written position and the length on disk equal the entry's size.
 */
#include "engine/SeedPartDownload.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "engine/PartLengths.h"

namespace mirvanel {

namespace {

// snprintf cuts the text to the buffer, so an overlong result is truncated, never overrun.
std::string Format(const char* format, const std::string& s, int a, int b) {
  char text[512];
  std::snprintf(text, sizeof text, format, s.c_str(), a, b);
  return text;
}

std::string Format(const char* format, int a) {
  char text[256];
  std::snprintf(text, sizeof text, format, a);
  return text;
}

class OutFile {
public:
  ~OutFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  // keep leaves the existing bytes for a resume; otherwise the file is emptied on open.
  bool Open(const std::string& path, bool keep) {
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | (keep ? 0 : O_TRUNC), 0666);
    return fd_ >= 0;
  }
  std::int64_t Length() const {
    struct stat st {};
    // A failed fstat reads as length 0, which a resume treats as nothing kept.
    return ::fstat(fd_, &st) == 0 ? st.st_size : 0;
  }
  // Drops everything from position on, so a retried part is never written
  // after a piece of its failed try.
  bool CutBack(std::int64_t position) {
    position_ = position;
    return ::ftruncate(fd_, position) == 0;
  }
  bool Write(const char* data, std::size_t size) {
    while (size > 0) {
      // Writes at position_, not at the descriptor's offset, so CutBack alone decides where the
      // next byte goes.
      ssize_t n = ::pwrite(fd_, data, size, position_);
      if (n < 0 && errno == EINTR) continue;
      // A zero-byte write would loop forever, so it fails like an error does.
      if (n <= 0) return false;
      data += n;
      size -= static_cast<std::size_t>(n);
      position_ += n;
    }
    return true;
  }
  std::int64_t Position() const { return position_; }

private:
  int fd_ = -1;
  std::int64_t position_ = 0;
};

}  // namespace

// Groups the digits in threes. 1234567 has 7 digits, and commas go before indexes 1 and 4, where
// the count of remaining digits is a multiple of 3, giving "1,234,567".
std::string GroupThousands(std::int64_t value) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return value < 0 ? "-" + out : out;
}

bool DownloadSeedParts(const SeedPartDownloadFile& file, SeedPartDownloadHost& host, const char* retryFormat) {
  host.ResetSpeed();
  OutFile out;
  if (!out.Open(file.target, file.resume)) {
    host.SetError(true, std::string(kFileOpenFailedText));
    return false;
  }
  const std::int64_t count = static_cast<std::int64_t>(file.parts.size());
  PartLengths lengths(file.size, file.parts.size());
  std::int64_t first = 0;
  std::int64_t position = 0;
  // With one part there is no split to learn, so that part is fetched again from the start.
  if (file.resume && count > 1) {
    PartReply head = host.Client().Head(file.parts[0]);
    std::int64_t partSize = head.status == 200 ? head.contentLength : -1;
    // A length that cannot be this file's part size says nothing either.
    if (!lengths.Fits(partSize)) {
      if (host.Terminated()) return false;
      // A yes carries on with first and position at 0, and the cut below then empties the kept
      // file.
      if (!host.AskYesNo(std::string(kResumeQuestionText))) {
        host.SetError(true, std::string(kResumeUnsupportedText));
        return false;
      }
    } else {
      lengths.SetPartSize(partSize);
      // Whole parts already present stay; the part in progress comes again.
      // A file longer than the entry counts as no longer than it.
      std::int64_t have = std::min(out.Length(), file.size);
      // For example, size 25 MiB, split 10 MiB, 3 parts and 23 MiB on disk give first = 2 and
      // position = 20 MiB. With all 25 MiB present, 25 / 10 = 2, so the last part is still fetched
      // again.
      first = std::min(have / partSize, count - 1);
      position = first * partSize;
    }
  }
  // Drops the partial part, or everything when starting over, before any write.
  if (!out.CutBack(position)) {
    host.SetError(true, std::string(kFileOpenFailedText));
    return false;
  }
  host.SetBytesDone(position);

  // At least one try, whatever the setting.
  const int tries = std::max(1, host.Tries());
  for (std::int64_t p = first; p < count; ++p) {
    if (host.Terminated()) return false;
    const std::int64_t partStart = out.Position();
    bool done = false;
    for (int attempt = 1; attempt <= tries && !done; ++attempt) {
      if (host.Terminated()) return false;
      // Each try starts from the part's start, so a failed try's bytes never stay in front of the
      // next one.
      out.CutBack(partStart);
      bool writeFailed = false;
      PartReply reply = host.Client().Get(
          file.parts[static_cast<std::size_t>(p)], -1, -1,
          // An error page is not part of the file.
          [](int status, std::int64_t) { return status == 200; },
          [&](const char* data, std::size_t size) {
            if (host.Terminated()) return false;
            if (!out.Write(data, size)) {
              writeFailed = true;
              return false;
            }
            host.OnData(reinterpret_cast<std::uint8_t*>(const_cast<char*>(data)), static_cast<std::int32_t>(size),
                        out.Position());
            return true;
          });
      // A part counts only when its whole body arrived.
      const bool whole = reply.status == 200 && reply.complete && !writeFailed;
      // While the split is unknown, the first part accepted here teaches it to PartLengths.
      done = whole && lengths.Accept(static_cast<std::size_t>(p), reply.bodyBytes);
      if (done || host.Terminated()) break;
      // A complete announced body of the wrong length would come back the same, so it fails at
      // once, without retries.
      if (whole && reply.contentLength >= 0) {
        // All the server meant to send, of another length: not this file's part.
        out.CutBack(partStart);
        host.SetError(true, std::string(kSizeMismatchText));
        return false;
      }
      // The retry text shows where the part starts, the wait in seconds and the try number.
      host.SetError(true, Format(retryFormat, GroupThousands(partStart), host.RetrySeconds(), attempt));
      host.NotifyRetry();
      // False means the job was terminated during the wait.
      if (!host.WaitSeconds(host.RetrySeconds())) return false;
      host.SetError(false, "");
      // Progress goes back to the part's start, since its bytes will be written again.
      host.SetBytesDone(partStart);
      host.ResetSpeed();
    }
    if (host.Terminated()) return false;
    if (!done) {
      out.CutBack(partStart);
      host.SetError(true, Format(kTriesFailedFormat, tries));
      return false;
    }
  }
  // Both values must match. With no parts at all, only a zero-size entry passes.
  if (out.Position() != file.size || out.Length() != file.size) {
    host.SetError(true, std::string(kSizeMismatchText));
    return false;
  }
  return true;
}

}  // namespace mirvanel
