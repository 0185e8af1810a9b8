// Zip archives on minizip: add files to one archive, list and extract
// another. Names are written with "/" and flagged UTF-8 when not ASCII; read
// by that flag, else as UTF-8 when valid and code page 949 otherwise.
// Extraction never writes outside its folder: names that are absolute, carry
// a drive or a ".." part ("/" and "\" both separate) or hold a NUL are left
// out, every folder on an entry's way is opened without following links, and
// only regular files are written (an entry without type bits is one). With
// overwriting off an existing target is never opened for writing.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace mirvanel {

class TargetFolder;

class TSkinZip {
public:
  enum ProgressKind { ptZip = 0, ptUnzip = 1, ptZipStart = 2, ptZipping = 3 };

  // The extraction target that reads every entry through and keeps nothing.
  static constexpr const char* kMemoryTarget = "WriteToMemStream";
  static constexpr std::size_t kBlockSize = 8192;

  struct Events {
    // Setting abort ends the work (see unzipAllTo, addToZipFile).
    std::function<void(int kind, bool& abort, std::int64_t count, const std::string& file)> progress;
    // Before an entry is written; clearing overwrite keeps an existing target.
    std::function<void(std::int64_t unixtime, bool& overwrite, const std::string& target, std::int64_t compressed,
                       std::int64_t uncompressed)>
        unzipFile;
    // Per entry while listing; false stops the listing.
    std::function<bool(std::int64_t unixtime, std::int64_t compressed, std::int64_t uncompressed, std::int64_t ratio,
                       const std::string& name)>
        listFile;
    // Polled between blocks; true ends the work as an abort does.
    std::function<bool()> stopped;
  };

  TSkinZip() = default;
  ~TSkinZip();
  TSkinZip(const TSkinZip&) = delete;
  TSkinZip& operator=(const TSkinZip&) = delete;

  Events events;
  bool UzWithoutPath = false;
  bool UzOverwrite = true;

  // A different name closes the archive that belongs to the old one.
  void setZipFile(const std::string& name);
  const std::string& zipFile() const { return zipName_; }
  void setUnzipFile(const std::string& name);
  const std::string& unzipFile() const { return unzipName_; }

  // Extracts every entry into folder. True when every entry was handled, and
  // when the walk stopped at an existing target with overwriting off. An
  // entry left out (hostile name, link or device, a link or file on its way,
  // a target that cannot be made) does not stop the walk but gives false, as
  // do a read, CRC or write error, a damaged entry, an abort and a missing
  // archive.
  bool unzipAllTo(const std::string& folder);

  // Adds the file under name (deflate, level 9, the file's date); the archive
  // is created (replacing a file of that name) on the first add and stays
  // open for more. 0 on success, negative on failure.
  int addToZipFile(const std::string& path, const std::string& name);

  // Reports every entry to listFile (a name that holds a NUL up to it); true
  // when all were listed.
  bool listUnzFiles();

  // Closes the archive being written, so it can be read.
  void closeZip();

  // Whether extracting the (already "/"-separated) name could leave the folder.
  static bool IsHostileName(const std::string& name);

private:
  enum EntryResult { kEntryDone = 0, kEntryKept = 1, kEntryAborted = 2, kEntryLeftOut = 3, kEntryFailed = -1 };
  bool openUnzip();
  void closeUnzip();
  // folder: nullptr reads into memory; shownFolder ends in "/".
  EntryResult extractCurrent(const TargetFolder* folder, const std::string& shownFolder);
  bool stopped() const { return events.stopped && events.stopped(); }

  std::string zipName_;
  void* zip_ = nullptr;
  std::string unzipName_;
  void* unzip_ = nullptr;
  std::uint64_t unzipSize_ = 0;
};

}  // namespace mirvanel
