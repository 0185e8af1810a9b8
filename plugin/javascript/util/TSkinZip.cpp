/*
 * Reads and writes zip archives through minizip for the script zip object. The archive to read and
 * the archive to write are kept by name, opened on first use and kept open until the name changes
 * or the component goes. unzipAllTo walks the entries and hands each to extractCurrent, which
 * reads the entry through EntryStream and writes it below a TargetFolder, or reads it without
 * writing for the memory target. CurrentEntry takes zip64 sizes from the extra field. The events
 * let the caller watch progress, choose whether to overwrite, list entries and stop the work.
 */
#include "plugin/javascript/util/TSkinZip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unzip.h>
#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <memory>
#include <vector>

#include "common/TimeHelpers.h"
#include "platform/TextCodec.h"
#include "plugin/javascript/util/FileCopy.h"
#include "plugin/javascript/util/TargetFolder.h"

namespace mirvanel {

namespace {

// General-purpose flag bit 11: the entry name is UTF-8; set only for names with non-ASCII bytes.
constexpr unsigned long kUtf8Flag = 1u << 11;
// "Made by" Unix, so the file mode in the external attributes is read back.
constexpr unsigned long kVersionMadeBy = (3u << 8) | 45u;
// Files of this size or more cannot have their size in the 32-bit fields and are written with
// zip64 records.
constexpr std::uint64_t kZip64From = 0xFFFFFFFFull;

bool IsAscii(const std::string& text) {
  for (unsigned char c : text)
    if (c >= 0x80) return false;
  return true;
}

// tm_unz counts months from 0, hence the +1; a date EncodeDateTime rejects gives 0.
std::int64_t EntrySeconds(const tm_unz& t) {
  DateTime value = 0;
  if (!EncodeDateTime(static_cast<int>(t.tm_year), static_cast<int>(t.tm_mon) + 1, static_cast<int>(t.tm_mday),
                      static_cast<int>(t.tm_hour), static_cast<int>(t.tm_min), static_cast<int>(t.tm_sec), value))
    return 0;
  return DateTimeToUnix(value);
}

struct EntryInfo {
  unz_file_info64 info{};
  std::string name;
  // The sizes came from the zip64 field here, not from minizip (below).
  bool large = false;
  // Sizes no entry of this archive can have: more packed bytes than the
  // archive holds, or beyond what a signed 64-bit count can say.
  bool damaged = false;
  // The stored name holds a NUL; name keeps only what comes before it, the
  // part a file system call would see.
  bool nulInName = false;
};

std::uint64_t Read64(const unsigned char* p) {
  std::uint64_t v = 0;
  // Little-endian: bytes 01 02 00 00 00 00 00 00 read as 0x0201, 513.
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// The current entry's information with its whole name. Debian's minizip 1.1
// compares the 32-bit sizes with an all-ones 64-bit value on this system and
// so never takes the zip64 sizes: they are read from the extra field here.
bool CurrentEntry(unzFile uf, std::uint64_t archiveSize, EntryInfo& entry) {
  unz_file_info64& info = entry.info;
  // A first call learns the name and extra lengths; the second reads them into buffers one byte
  // longer.
  if (unzGetCurrentFileInfo64(uf, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return false;
  std::vector<char> name(info.size_filename + 1, '\0');
  std::vector<unsigned char> extra(info.size_file_extra + 1, 0);
  if (unzGetCurrentFileInfo64(uf, &info, name.data(), static_cast<uLong>(name.size()), extra.data(),
                              static_cast<uLong>(extra.size()), nullptr, 0) != UNZ_OK)
    return false;
  std::string raw(name.data(), info.size_filename);
  if (std::size_t nul = raw.find('\0'); nul != std::string::npos) {
    entry.nulInName = true;
    raw.resize(nul);
  }
  // A name flagged UTF-8 that isn't valid UTF-8 is decoded as an unflagged name would be.
  entry.name = (info.flag & kUtf8Flag) ? (IsValidUtf8(raw) ? raw : FromExchangeText(raw)) : FromExchangeText(raw);
  for (char& c : entry.name)
    if (c == '\\') c = '/';
  constexpr std::uint64_t kAllOnes = 0xFFFFFFFFu;
  std::size_t at = 0, size = info.size_file_extra;
  // Each extra record is a 2-byte id, a 2-byte length and its data; a record claiming more than
  // what is left is skipped and ends the walk.
  while (at + 4 <= size) {
    unsigned id = extra[at] | (extra[at + 1] << 8);
    std::size_t length = extra[at + 2] | (extra[at + 3] << 8);
    const unsigned char* data = extra.data() + at + 4;
    at += 4 + length;
    if (id != 0x0001 || at > size) continue;
    std::size_t used = 0;
    // Zip64 data holds only the sizes whose 32-bit field is all ones, uncompressed first: with
    // uncompressed 0xFFFFFFFF and compressed 1000 the record holds one 8-byte value, the
    // uncompressed size.
    if (info.uncompressed_size == kAllOnes && used + 8 <= length) {
      info.uncompressed_size = Read64(data + used);
      used += 8;
      entry.large = true;
    }
    if (info.compressed_size == kAllOnes && used + 8 <= length) {
      info.compressed_size = Read64(data + used);
      entry.large = true;
    }
  }
  constexpr std::uint64_t kSignedMax = static_cast<std::uint64_t>(INT64_MAX);
  entry.damaged = info.compressed_size > archiveSize || info.uncompressed_size > kSignedMax;
  return true;
}

// One entry's bytes: through minizip, or for an entry whose zip64 sizes
// minizip missed, straight from the archive through zlib (CRC and size
// checked at the end as minizip would).
class EntryStream {
public:
  EntryStream(unzFile uf, const std::string& archive, const EntryInfo& entry)
      : uf_(uf), archive_(archive), entry_(entry) {}
  ~EntryStream() { close(); }

  bool open() {
    // Ordinary entries are left to minizip; for large ones a raw open only finds the method and
    // the offset of the data, and the bytes are then read with pread.
    if (!entry_.large) return opened_ = unzOpenCurrentFile(uf_) == UNZ_OK;
    int method = 0, level = 0;
    if (unzOpenCurrentFile2(uf_, &method, &level, 1) != UNZ_OK) return false;
    ZPOS64_T pos = unzGetCurrentFileZStreamPos64(uf_);
    unzCloseCurrentFile(uf_);
    // Only stored and deflated data can be read this way.
    if ((method != 0 && method != Z_DEFLATED) || pos == 0) return false;
    fd_ = ::open(archive_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return false;
    if (method == Z_DEFLATED) {
      // Negative window bits: zip entries hold raw deflate data without a zlib header.
      if (inflateInit2(&z_, -MAX_WBITS) != Z_OK) return false;
      inflating_ = true;
    }
    stored_ = method == 0;
    offset_ = static_cast<off_t>(pos);
    left_ = entry_.info.compressed_size;
    return opened_ = true;
  }

  // Bytes read (0 at the end), negative on an error.
  int read(char* out, unsigned size) {
    if (!entry_.large) return unzReadCurrentFile(uf_, out, size);
    if (stored_) {
      auto want = static_cast<std::size_t>(std::min<std::uint64_t>(size, left_));
      if (want == 0) return 0;
      ssize_t n = ::pread(fd_, out, want, offset_);
      if (n <= 0) return UNZ_ERRNO;
      return take(out, n);
    }
    z_.next_out = reinterpret_cast<Bytef*>(out);
    z_.avail_out = size;
    // Loops until some output exists or the stream ended, reading up to 64 KiB more input whenever
    // zlib has used it all.
    while (z_.avail_out == size && !ended_) {
      if (z_.avail_in == 0 && left_ > 0) {
        auto want = static_cast<std::size_t>(std::min<std::uint64_t>(in_.size(), left_));
        ssize_t n = ::pread(fd_, in_.data(), want, offset_);
        if (n <= 0) return UNZ_ERRNO;
        z_.next_in = reinterpret_cast<Bytef*>(in_.data());
        z_.avail_in = static_cast<uInt>(n);
        offset_ += n;
        left_ -= static_cast<std::uint64_t>(n);
      }
      // Input used up with nothing produced and none left means a truncated entry, reported as a
      // data error rather than looping forever.
      int rc = inflate(&z_, Z_NO_FLUSH);
      if (rc == Z_STREAM_END) ended_ = true;
      else if (rc != Z_OK || (z_.avail_out == size && z_.avail_in == 0 && left_ == 0)) return Z_DATA_ERROR;
    }
    int n = static_cast<int>(size - z_.avail_out);
    crc_ = crc32(crc_, reinterpret_cast<const Bytef*>(out), static_cast<uInt>(n));
    total_ += static_cast<std::uint64_t>(n);
    return n;
  }

  // UNZ_OK when the whole entry was read with the right size and CRC.
  int close() {
    if (!opened_) return UNZ_OK;
    opened_ = false;
    if (!entry_.large) return unzCloseCurrentFile(uf_);
    if (inflating_) inflateEnd(&z_);
    inflating_ = false;
    ::close(fd_);
    fd_ = -1;
    // Whole means size and CRC match and, for deflated data, the stream ended.
    bool whole = total_ == entry_.info.uncompressed_size && crc_ == entry_.info.crc && (stored_ || ended_);
    return whole ? UNZ_OK : UNZ_CRCERROR;
  }

private:
  int take(const char* out, ssize_t n) {
    offset_ += n;
    left_ -= static_cast<std::uint64_t>(n);
    crc_ = crc32(crc_, reinterpret_cast<const Bytef*>(out), static_cast<uInt>(n));
    total_ += static_cast<std::uint64_t>(n);
    return static_cast<int>(n);
  }

  unzFile uf_;
  // References: an EntryStream must not outlive the archive name and EntryInfo it was given.
  const std::string& archive_;
  const EntryInfo& entry_;
  bool opened_ = false;
  int fd_ = -1;
  z_stream z_{};
  bool inflating_ = false;
  bool stored_ = false;
  bool ended_ = false;
  off_t offset_ = 0;
  std::uint64_t left_ = 0;
  std::uint64_t total_ = 0;
  uLong crc_ = 0;
  std::vector<char> in_ = std::vector<char>(1 << 16);
};

}  // namespace

TSkinZip::~TSkinZip() {
  closeZip();
  closeUnzip();
}

void TSkinZip::setZipFile(const std::string& name) {
  // Setting the same name keeps an open archive, so further adds append to it.
  if (name == zipName_) return;
  closeZip();
  zipName_ = name;
}

void TSkinZip::setUnzipFile(const std::string& name) {
  if (name == unzipName_) return;
  closeUnzip();
  unzipName_ = name;
}

void TSkinZip::closeZip() {
  if (zip_) zipClose(static_cast<::zipFile>(zip_), nullptr);
  zip_ = nullptr;
}

void TSkinZip::closeUnzip() {
  if (unzip_) unzClose(static_cast<unzFile>(unzip_));
  unzip_ = nullptr;
}

bool TSkinZip::openUnzip() {
  if (unzip_) return true;
  struct stat st{};
  if (unzipName_.empty() || ::stat(unzipName_.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // Reading the archive still being written sees it whole.
  if (zip_ && unzipName_ == zipName_) closeZip();
  // Recorded for CurrentEntry's damaged check.
  unzipSize_ = static_cast<std::uint64_t>(st.st_size);
  unzip_ = unzOpen64(unzipName_.c_str());
  return unzip_ != nullptr;
}

bool TSkinZip::IsHostileName(const std::string& name) {
  // Rejected: empty, absolute, NUL-holding and drive-letter names such as "C:x", and any ".." part
  // split on either slash; "a/../b" is rejected but "a..b" is not.
  if (name.empty() || name[0] == '/' || name[0] == '\\') return true;
  if (name.find('\0') != std::string::npos) return true;
  if (name.size() >= 2 && name[1] == ':') return true;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = name.find_first_of("/\\", start);
    std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part == "..") return true;
    if (end == std::string::npos) return false;
    start = end + 1;
  }
}

namespace {

// Sets a written file's times to the entry's (seconds counted on the local clock).
void SetEntryTime(int fd, std::int64_t seconds) {
  DateTime value = UnixToDateTime(seconds);
  int y, mo, d, h, mi, s;
  DecodeDateTime(value, y, mo, d, h, mi, s);
  std::tm local{};
  local.tm_year = y - 1900;
  local.tm_mon = mo - 1;
  local.tm_mday = d;
  local.tm_hour = h;
  local.tm_min = mi;
  local.tm_sec = s;
  local.tm_isdst = -1;
  // The fields are local time, so mktime reads them as such and, with tm_isdst -1, picks daylight
  // saving itself; a time it can't convert leaves the file's times alone.
  std::time_t when = std::mktime(&local);
  if (when == static_cast<std::time_t>(-1)) return;
  struct timespec times[2] = {{when, 0}, {when, 0}};
  ::futimens(fd, times);
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string out;
  // {"a", "b"} gives "a/b".
  for (const std::string& part : parts) out += (out.empty() ? "" : "/") + part;
  return out;
}

// Closes a descriptor when it goes.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

TSkinZip::EntryResult TSkinZip::extractCurrent(const TargetFolder* folder, const std::string& shownFolder) {
  auto uf = static_cast<unzFile>(unzip_);
  EntryInfo entry;
  // Unreadable or damaged entries fail the whole extraction; unsafe names only leave this entry
  // out.
  if (!CurrentEntry(uf, unzipSize_, entry) || entry.damaged) return kEntryFailed;
  const unz_file_info64& info = entry.info;
  std::string name = entry.name;
  if (entry.nulInName || IsHostileName(name)) return kEntryLeftOut;
  bool directory = !name.empty() && name.back() == '/';
  // A Unix-made entry says its kind; one without type bits is a plain file.
  // Links, devices and pipes are never written.
  unsigned mode = (info.version >> 8) == 3 ? static_cast<unsigned>(info.external_fa >> 16) : 0;
  unsigned type = mode & S_IFMT;
  if (!directory && type != 0 && type != S_IFREG) return kEntryLeftOut;
  if (UzWithoutPath) {
    if (directory) return kEntryDone;
    // Keeps the last part: "a/b/c.txt" becomes "c.txt"; a name without '/' stays whole since npos
    // + 1 is 0.
    name = name.substr(name.rfind('/') + 1);
  }
  std::vector<std::string> parts = TargetFolder::Parts(name);
  // A null folder is the memory target: data is read, checked and reported, but nothing is
  // written.
  bool memory = folder == nullptr;
  if (directory) {
    if (memory) return kEntryDone;
    Fd made{folder->openFolder(parts, parts.size())};
    return made.fd >= 0 ? kEntryDone : kEntryLeftOut;
  }
  if (parts.empty() || !TargetFolder::IsName(parts.back())) return kEntryLeftOut;
  // The name the hooks see: the entry name for memory, else the shown folder plus the cleaned
  // parts.
  std::string target = memory ? name : shownFolder + Joined(parts);
  EntryStream stream(uf, unzipName_, entry);
  if (!stream.open()) return kEntryFailed;
  Fd at;
  if (!memory) {
    at.fd = folder->openFolder(parts, parts.size() - 1);
    if (at.fd < 0) return kEntryLeftOut;
  }
  const char* leaf = parts.back().c_str();
  bool overwrite = UzOverwrite;
  std::int64_t seconds = EntrySeconds(info.tmu_date);
  // The hook may turn overwrite off, keeping an existing file.
  if (events.unzipFile)
    events.unzipFile(seconds, overwrite, target, static_cast<std::int64_t>(info.compressed_size),
                     static_cast<std::int64_t>(info.uncompressed_size));
  struct stat st{};
  Fd out;
  if (!memory) {
    // Non-blocking, so a pipe put there meanwhile fails rather than waits.
    int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    if (overwrite) {
      // Replaces only a regular file; with AT_SYMLINK_NOFOLLOW a link in its place is left out,
      // not followed.
      if (::fstatat(at.fd, leaf, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode)) return kEntryLeftOut;
      flags |= O_TRUNC;
    } else {
      // The open is the existence check, so nothing that appears meanwhile
      // is truncated.
      flags |= O_EXCL;
    }
    out.fd = ::openat(at.fd, leaf, flags, 0644);
    // An existing file with overwrite off is kept, which ends unzipAllTo.
    if (out.fd < 0 && !overwrite && errno == EEXIST) return kEntryKept;
    // The fstat confirms what was opened is a regular file.
    if (out.fd < 0 || ::fstat(out.fd, &st) != 0 || !S_ISREG(st.st_mode)) return kEntryLeftOut;
  }
  std::vector<char> buffer(kBlockSize);
  EntryResult result = kEntryDone;
  for (;;) {
    int n = stream.read(buffer.data(), static_cast<unsigned>(buffer.size()));
    if (n < 0) {
      result = kEntryFailed;
      break;
    }
    if (n == 0) break;
    bool abort = stopped();
    // The hook sees each block's byte count before it is written; an abort still writes that
    // block, then stops.
    if (events.progress) events.progress(ptUnzip, abort, n, target);
    if (out.fd >= 0 && !FileCopy::WriteAll(out.fd, buffer.data(), static_cast<std::size_t>(n))) {
      result = kEntryFailed;
      break;
    }
    if (abort || stopped()) {
      result = kEntryAborted;
      break;
    }
  }
  // The CRC is checked when the whole entry was read.
  int closed = stream.close();
  // A read error or abort already set the result; only a fully read entry is judged by the size
  // and CRC check.
  if (result == kEntryDone && closed != UNZ_OK) result = kEntryFailed;
  if (result == kEntryDone && out.fd >= 0) SetEntryTime(out.fd, seconds);
  if (out.fd >= 0 && ::close(out.fd) != 0 && result == kEntryDone) result = kEntryFailed;
  // Cleared so Fd's destructor does not close the descriptor a second time.
  out.fd = -1;
  return result;
}

bool TSkinZip::unzipAllTo(const std::string& folder) {
  if (!openUnzip()) return false;
  auto uf = static_cast<unzFile>(unzip_);
  bool memory = folder == kMemoryTarget;
  std::string shown = folder;
  // "/tmp/x" is shown as "/tmp/x/".
  if (shown.empty() || shown.back() != '/') shown += '/';
  int rc = unzGoToFirstFile(uf);
  // An archive without entries extracts as complete.
  if (rc == UNZ_END_OF_LIST_OF_FILE) return true;
  if (rc != UNZ_OK) return false;
  std::unique_ptr<TargetFolder> target;
  if (!memory) target = std::make_unique<TargetFolder>(folder);
  // Entries left out do not stop the others, but the extraction is not whole.
  bool whole = true;
  for (;;) {
    EntryResult r = extractCurrent(target.get(), shown);
    // A kept file ends the walk: later entries are not extracted, and the answer is whether those
    // before it were whole.
    if (r == kEntryKept) return whole;
    // Failed or aborted entries end the walk with false.
    if (r == kEntryLeftOut) whole = false;
    else if (r != kEntryDone) return false;
    rc = unzGoToNextFile(uf);
    if (rc == UNZ_END_OF_LIST_OF_FILE) return whole;
    if (rc != UNZ_OK) return false;
  }
}

int TSkinZip::addToZipFile(const std::string& path, const std::string& name) {
  struct stat st{};
  if (name.empty() || path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  if (zipName_.empty()) return -1;
  // The archive must not swallow itself.
  struct stat zs{};
  // Compares device and inode, so another path to the same archive file is caught too; the check
  // applies only while the archive is open.
  if (::stat(zipName_.c_str(), &zs) == 0 && zip_ && zs.st_dev == st.st_dev && zs.st_ino == st.st_ino) return -1;
  if (!zip_) {
    // Opened on the first add and kept open for later adds until the name changes.
    zip_ = zipOpen64(zipName_.c_str(), APPEND_STATUS_CREATE);
    if (!zip_) return -1;
  }
  auto zf = static_cast<::zipFile>(zip_);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;

  std::string entry = name;
  for (char& c : entry)
    if (c == '\\') c = '/';
  zip_fileinfo zi{};
  std::tm local{};
  std::time_t mtime = st.st_mtime;
  if (localtime_r(&mtime, &local)) {
    zi.tmz_date.tm_sec = static_cast<uInt>(local.tm_sec);
    zi.tmz_date.tm_min = static_cast<uInt>(local.tm_min);
    zi.tmz_date.tm_hour = static_cast<uInt>(local.tm_hour);
    zi.tmz_date.tm_mday = static_cast<uInt>(local.tm_mday);
    // Both struct tm and tm_zip count months from 0, so tm_mon is copied as it is.
    zi.tmz_date.tm_mon = static_cast<uInt>(local.tm_mon);
    zi.tmz_date.tm_year = static_cast<uInt>(local.tm_year + 1900);
  }
  // Mode bits go in the high half, read as such because the entry says it was made by Unix.
  zi.external_fa = static_cast<uLong>(st.st_mode & 0xFFFF) << 16;
  int zip64 = static_cast<std::uint64_t>(st.st_size) >= kZip64From ? 1 : 0;
  // Deflate at level 9 with raw window bits, with the UTF-8 flag only for non-ASCII names.
  int rc = zipOpenNewFileInZip4_64(zf, entry.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9, 0,
                                   -MAX_WBITS, DEF_MEM_LEVEL, Z_DEFAULT_STRATEGY, nullptr, 0, kVersionMadeBy,
                                   IsAscii(entry) ? 0 : kUtf8Flag, zip64);
  if (rc != ZIP_OK) {
    ::close(fd);
    // Negative minizip errors pass through; any other failure is -1.
    return rc < 0 ? rc : -1;
  }
  bool abort = stopped();
  if (events.progress) events.progress(ptZipStart, abort, static_cast<std::int64_t>(st.st_size), path);
  std::vector<char> buffer(kBlockSize);
  int result = ZIP_OK;
  while (!abort) {
    ssize_t n = ::read(fd, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      result = -1;
      break;
    }
    if (n == 0) break;
    if (events.progress) events.progress(ptZipping, abort, n, path);
    // A block the hook or stop aborts is read and reported but not written.
    if (abort || stopped()) break;
    if (zipWriteInFileInZip(zf, buffer.data(), static_cast<unsigned>(n)) != ZIP_OK) {
      result = -1;
      break;
    }
  }
  ::close(fd);
  // The entry is closed even after an abort or error; an abort is not an error, so it returns the
  // close code.
  int closed = zipCloseFileInZip(zf);
  if (result != ZIP_OK) return result;
  return closed;
}

bool TSkinZip::listUnzFiles() {
  if (!openUnzip()) return false;
  auto uf = static_cast<unzFile>(unzip_);
  int rc = unzGoToFirstFile(uf);
  while (rc == UNZ_OK) {
    EntryInfo entry;
    if (!CurrentEntry(uf, unzipSize_, entry) || entry.damaged) return false;
    const unz_file_info64& info = entry.info;
    const std::string& name = entry.name;
    auto compressed = static_cast<std::int64_t>(info.compressed_size);
    auto uncompressed = static_cast<std::int64_t>(info.uncompressed_size);
    // long double keeps compressed * 100 from overflowing; 250 packed of 1000 gives 25.
    std::int64_t ratio = uncompressed == 0 ? 0 : static_cast<std::int64_t>(static_cast<long double>(compressed) * 100 / uncompressed);
    if (stopped()) return false;
    // A hook returning false ends the listing with false.
    if (events.listFile && !events.listFile(EntrySeconds(info.tmu_date), compressed, uncompressed, ratio, name))
      return false;
    rc = unzGoToNextFile(uf);
  }
  // True only when every entry was listed.
  return rc == UNZ_END_OF_LIST_OF_FILE;
}

}  // namespace mirvanel
