// The seed download's walk over its files: the target name, the question
// when the target exists, one PartDownload per file, and the reports.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/SeedPartDownload.h"
#include "common/SeedFormat.h"

namespace mirvanel {

inline constexpr std::string_view kBadFileNameText = "잘못된 파일이름 입니다.";

// Answers to "the target exists" (message 2034).
inline constexpr int kExistOverwrite = 0;
inline constexpr int kExistNewName = 1;
inline constexpr int kExistSkip = 2;
inline constexpr int kExistResume = 3;

class SeedDownloadHost : public SeedPartDownloadHost {
public:
  // A new file: error off, its number (from 1), name and size, nothing done yet.
  virtual void StartItem(std::int32_t number, const std::string& name, std::int64_t size) = 0;
  // c_download_existmethod when c_download_existnoalert is on, else the
  // answer to message 2034 about path.
  virtual int AskExists(const std::string& path) = 0;
  // Message 2026: the file is done or failed.
  virtual void NotifyFileDone() = 0;
};

// Downloads every file; folder gets a trailing "/" when missing; singlePath
// replaces folder + name when the list holds one file. Returns the number of
// files that failed.
int DownloadSeedFiles(const std::vector<SeedEntry>& files, std::string folder, const std::string& singlePath,
                      SeedDownloadHost& host);

}  // namespace mirvanel
