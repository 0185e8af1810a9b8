#include "client/widgets/FileIconIndex.h"

#include "platform/shell/ShellIconCache.h"
#include "platform/shell/ShellNamespace.h"

namespace mirvanel {

int GetFileIconIndex(const std::string& path, std::uint32_t attributes) {
  ShellIconCache& cache = ShellIconCache::instance();
  if (!path.empty() && path.front() == '/') {
    if (std::optional<ShellId> id = ShellNamespace::Parse(path)) return cache.iconIndex(*id);
  }
  if (attributes & kFileAttributeDirectory) return cache.folderIconIndex();
  return cache.fileNameIconIndex(ShellNamespace::BaseName(path));
}

}  // namespace mirvanel
