// What became of handing a file or an address to the desktop's handler
// (xdg-open), and the rule that reads it from xdg-open's end.
#pragma once

namespace mirvanel {

enum class OpenFailure {
  kNone,       // opened, or handed to a program whose own end is not ours to judge
  kNoTool,     // xdg-open itself could not be started
  kNoFile,     // no such file
  kNoAccess,   // the file cannot be read
  kNoHandler,  // nothing here opens that type, or xdg-open refused the target
};

// Only xdg-open's own failures count: 1 (the target refused), 2 (no such
// file), 3 (no way to open the type: no handler, no browser), 5 (the file
// cannot be read). 4 means a program it ran failed; on a desktop without a
// helper of its own that program is the handler itself, run in the
// foreground, and its end (a browser closed an hour later, a player that
// exits 1) says nothing about the opening. An end by a signal does not count
// either.
OpenFailure XdgOpenFailure(int waitStatus);

}  // namespace mirvanel
