// The namespace behind the shell controls: a virtual Desktop holding Home and
// Computer, Computer holding "/" and the mounted volumes, and the file system
// below them. Everything here works on byte paths and links no Qt.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell/ShellId.h"

namespace mirvanel {

struct ShellItemInfo {
  bool exists = false;
  bool isFolder = false;   // a directory, or a symbolic link to one
  bool isLink = false;     // a symbolic link
  bool isHidden = false;   // name starts with "."
  bool isFileSystem = false;
  std::int64_t size = 0;
  std::int64_t mtime = 0;  // seconds since the epoch; 0 when unknown
};

namespace ShellNamespace {

std::string HomePath();
// Mount points of real volumes (block devices), "/" left out; octal escapes decoded.
std::vector<std::string> Mounts();
std::vector<std::string> ParseMountTable(const std::string& text);

// The file-system path of an id, without a final "/" (except "/" itself);
// empty for the virtual folders.
std::string PathOf(const ShellId& id);
// A path to an existing file or directory, as an id below Computer and "/".
// Empty text is the Computer folder. Relative paths and missing targets give none.
std::optional<ShellId> Parse(const std::string& path);
// Lexical clean-up: collapses "//", drops "." and trailing "/", resolves "..".
std::string NormalizePath(const std::string& path);

std::string DisplayName(const ShellId& id);  // UTF-8; invalid bytes become U+FFFD
ShellItemInfo Info(const ShellId& id);
// The children of a folder as segments, hidden ones included when asked.
std::vector<std::string> Children(const ShellId& folder, bool includeHidden);
bool HasSubFolders(const ShellId& folder, bool includeHidden);

std::string Utf8Lossy(const std::string& bytes);
std::string DirName(const std::string& path);
std::string BaseName(const std::string& path);
std::string Join(const std::string& dir, const std::string& name);

}  // namespace ShellNamespace
}  // namespace mirvanel
