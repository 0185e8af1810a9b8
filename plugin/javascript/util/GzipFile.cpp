/*
 * Compresses through zlib's gzFile calls and expands through a hand-driven inflate loop. Compress
 * feeds source blocks to gzwrite. Uncompress opens the target, then Expand pulls bytes through
 * Input and checks the two magic bytes. It then either copies the source unchanged or inflates
 * member after member. Each entry returns error text that is empty on success, and the stop check
 * is polled before each block.
 */
#include "plugin/javascript/util/GzipFile.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <system_error>
#include <vector>

#include "plugin/javascript/util/FileCopy.h"

namespace mirvanel {

namespace {

const char* const kStopped = "중지 하였습니다.";
// The two bytes that open every gzip member.
constexpr unsigned char kMagic[] = {0x1f, 0x8b};

std::string StreamError(gzFile gz) {
  int code = 0;
  const char* text = gzerror(gz, &code);
  // gzerror can give empty text, so a generic message stands in then.
  return text && *text ? text : "gzip stream error";
}

// The source's bytes not yet taken by inflate, kept at the buffer's front.
class Input {
public:
  explicit Input(int fd) : fd_(fd), buffer_(GzipFile::kBlockSize) {}

  // Reads more after what is held: false on a read error (errno tells).
  bool more() {
    // A full buffer leaves no room to read into, which is not an error.
    if (z.avail_in == buffer_.size()) return true;
    // Unconsumed bytes slide to the front so the read appends after them. For example, 100 bytes
    // left at offset 16284 move to offset 0, and up to 16284 new bytes follow them.
    if (z.avail_in > 0 && z.next_in != buffer_.data()) std::memmove(buffer_.data(), z.next_in, z.avail_in);
    z.next_in = buffer_.data();
    ssize_t n;
    do n = ::read(fd_, buffer_.data() + z.avail_in, buffer_.size() - z.avail_in);
    while (n < 0 && errno == EINTR);
    if (n < 0) return false;
    // End of file only sets ended; more still returns true.
    if (n == 0) ended = true;
    z.avail_in += static_cast<uInt>(n);
    return true;
  }
  // Reads until count bytes are held or the source ends.
  bool hold(uInt count) {
    // With a short source this returns true holding fewer than count bytes, and startsMember then
    // gives false.
    while (z.avail_in < count && !ended)
      if (!more()) return false;
    return true;
  }
  bool startsMember() const {
    return z.avail_in >= 2 && z.next_in[0] == kMagic[0] && z.next_in[1] == kMagic[1];
  }

  z_stream z{};
  bool ended = false;

private:
  int fd_;
  std::vector<unsigned char> buffer_;
};

std::string ReadError(const std::string& source) {
  return source + ": " + std::error_code(errno, std::generic_category()).message();
}

// Copies a source that is no gzip stream as it is, as zlib reads one.
std::string CopyAsItIs(Input& input, int out, const std::string& source, const GzipFile::StopCheck& stopped) {
  for (;;) {
    if (stopped && stopped()) return kStopped;
    // The bytes already held, including those read for the magic check, are written before any new
    // read.
    const char* held = reinterpret_cast<const char*>(input.z.next_in);
    if (input.z.avail_in > 0 && !FileCopy::WriteAll(out, held, input.z.avail_in)) return "write error";
    input.z.avail_in = 0;
    if (input.ended) return "";
    if (!input.more()) return ReadError(source);
  }
}

// Expands every member; the end is where a member's trailer has been checked
// and no further member starts (bytes after it that start none are left, as
// zlib leaves them). A source that ends anywhere before is cut.
std::string Expand(int in, int out, const std::string& source, const GzipFile::StopCheck& stopped) {
  Input input(in);
  z_stream& z = input.z;
  // A source shorter than two bytes is copied as it is, since startsMember fails.
  if (!input.hold(2)) return ReadError(source);
  if (!input.startsMember()) return CopyAsItIs(input, out, source, stopped);
  // MAX_WBITS + 16 makes inflate expect a gzip header and trailer.
  if (inflateInit2(&z, MAX_WBITS + 16) != Z_OK) return source + ": out of memory";
  std::vector<char> output(GzipFile::kBlockSize);
  std::string error;
  for (;;) {
    if (stopped && stopped()) {
      error = kStopped;
      break;
    }
    // Refills only once inflate has taken all held input.
    if (z.avail_in == 0 && !input.ended && !input.more()) {
      error = ReadError(source);
      break;
    }
    z.next_out = reinterpret_cast<Bytef*>(output.data());
    z.avail_out = static_cast<uInt>(output.size());
    int rc = inflate(&z, Z_NO_FLUSH);
    std::size_t produced = output.size() - z.avail_out;
    if (produced > 0 && !FileCopy::WriteAll(out, output.data(), produced)) {
      error = "write error";
      break;
    }
    if (rc == Z_STREAM_END) {
      // After a trailer, the next two bytes decide. Fewer than two, or bytes without the magic,
      // end the expansion without writing them.
      if (!input.hold(2)) {
        error = ReadError(source);
        break;
      }
      if (!input.startsMember()) break;
      // inflateReset keeps the allocated state and starts the next member, whose header next_in
      // already points at.
      inflateReset(&z);
      continue;
    }
    // Output room was given, so no progress means no input left.
    if (rc == Z_BUF_ERROR) {
      error = source + ": unexpected end of file";
      break;
    }
    if (rc != Z_OK) {
      error = source + ": " + (z.msg ? z.msg : rc == Z_MEM_ERROR ? "out of memory" : "compressed data error");
      break;
    }
  }
  // Reached on every exit from the loop, so inflate's memory is always released.
  inflateEnd(&z);
  return error;
}

}  // namespace

std::string GzipFile::Compress(const std::string& source, const std::string& target, int level,
                               const StopCheck& stopped) {
  // For example, level 0 or 12 becomes 6.
  if (level < 1 || level > 9) level = 6;
  // Builds a gzopen mode such as "w9b".
  const char mode[] = {'w', static_cast<char>('0' + level), 'b', '\0'};
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return "open error: " + std::to_string(errno);
  // Checked before gzopen, which truncates target and would otherwise empty the source.
  if (FileCopy::SameFile(source, target)) {
    ::close(in);
    return "can't gzopen " + target;
  }
  gzFile gz = gzopen(target.c_str(), mode);
  if (!gz) {
    ::close(in);
    return "can't gzopen " + target;
  }
  std::string error;
  std::vector<char> buffer(kBlockSize);
  for (;;) {
    if (stopped && stopped()) {
      error = kStopped;
      break;
    }
    ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = "read error: " + std::to_string(errno);
      break;
    }
    if (n == 0) break;
    // gzwrite returns the count it took, and any other count is a failure.
    if (gzwrite(gz, buffer.data(), static_cast<unsigned>(n)) != n) {
      error = StreamError(gz);
      break;
    }
  }
  ::close(in);
  // gzclose flushes the last compressed data and trailer; its failure is reported only when no
  // earlier error was set.
  if (gzclose(gz) != Z_OK && error.empty()) error = "gzclose error";
  return error;
}

std::string GzipFile::Uncompress(const std::string& source, const std::string& target, const StopCheck& stopped) {
  int in = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return "can't gzopen " + source;
  // Checked before the O_TRUNC open below, which would otherwise empty the source.
  if (FileCopy::SameFile(source, target)) {
    ::close(in);
    return "open error: " + std::to_string(EEXIST);
  }
  int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) {
    std::string error = "open error: " + std::to_string(errno);
    ::close(in);
    return error;
  }
  std::string error = Expand(in, out, source, stopped);
  // An expansion error takes precedence; close failures are reported only when nothing failed
  // before.
  if (::close(out) != 0 && error.empty()) error = "close error: " + std::to_string(errno);
  if (::close(in) != 0 && error.empty()) error = "gzclose error";
  return error;
}

}  // namespace mirvanel
