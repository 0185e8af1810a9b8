#include "engine/SeedDownloadList.h"

#include <sys/stat.h>

namespace mirvanel {

namespace {

bool IsFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

std::string RemoveInvalidFileChars(std::string_view name) {
  std::string out;
  for (char c : name)
    if (std::string_view("\\/:*?\"<>|").find(c) == std::string_view::npos) out += c;
  return out;
}

std::string GetUniqueFileName(const std::string& path) {
  if (!IsFile(path)) return path;
  std::size_t slash = path.rfind('/');
  std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = path.size();
  std::string stem = path.substr(0, dot), ext = path.substr(dot);
  for (int n = 1;; ++n) {
    std::string candidate = stem + "[" + std::to_string(n) + "]" + ext;
    if (!IsFile(candidate)) return candidate;
  }
}

int DownloadSeedFiles(const std::vector<SeedEntry>& files, std::string folder, const std::string& singlePath,
                      SeedDownloadHost& host) {
  if (!folder.empty() && folder.back() != '/') folder += '/';
  int errors = 0;
  for (std::size_t i = 0; i < files.size() && !host.Terminated(); ++i) {
    const SeedEntry& entry = files[i];
    std::string name = RemoveInvalidFileChars(entry.name);
    host.StartItem(static_cast<std::int32_t>(i + 1), name, entry.size);
    std::string target;
    if (files.size() == 1 && !singlePath.empty()) {
      target = singlePath;
    } else if (name.empty() || name == "." || name == "..") {
      // A seed is somebody else's file: its names never leave the folder.
      host.SetError(true, std::string(kBadFileNameText));
      ++errors;
      host.NotifyFileDone();
      continue;
    } else {
      target = folder + name;
    }
    bool resume = false;
    if (Exists(target)) {
      switch (host.AskExists(target)) {
        case kExistNewName:
          target = GetUniqueFileName(target);
          break;
        case kExistSkip:
          continue;
        case kExistResume:
          resume = true;
          break;
        default:
          break;
      }
    }
    if (!DownloadParts({target, entry.size, entry.parts, resume}, host) && !host.Terminated()) ++errors;
    host.NotifyFileDone();
  }
  return errors;
}

}  // namespace mirvanel
