// Turns raw inotify records into shell changes. A move inside the watched
// folders arrives as a MOVED_FROM/MOVED_TO pair with one cookie and becomes one
// rename; a half pair is a delete or a create. Kept apart from the kernel so
// every mapping can be tested with made-up records.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell/ShellChange.h"

namespace mirvanel {

class InotifyTranslator {
public:
  // dir: the watched folder the record belongs to; name: the entry inside it
  // (empty for events on the folder itself).
  std::vector<ShellChange> feed(const std::string& dir, std::uint32_t mask, std::uint32_t cookie,
                                const std::string& name);
  // End of a read: a MOVED_FROM still waiting for its partner left the watched folders.
  std::vector<ShellChange> flush();
  // A MOVED_FROM waits for its MOVED_TO.
  bool hasPending() const { return pending_.has_value(); }

private:
  struct PendingMove {
    std::uint32_t cookie;
    std::string path;
    bool isDir;
  };
  std::optional<PendingMove> pending_;
};

}  // namespace mirvanel
