#include "plugin/media/core/DesktopSeam.h"

#include <cerrno>

#include "common/FileHelpers.h"

namespace mirvanel::fennimo {

namespace {

int StartCode(int error) {
  switch (error) {
    case 0: return kDesktopStarted;
    case ENOENT: return 2;
    case ENOTDIR: return 3;
    case EACCES: return 5;
    case ENOEXEC: return 11;
    default: return 0;
  }
}

}  // namespace

int XdgDesktop::OpenStatusCode(int exitStatus) {
  switch (exitStatus) {
    case 0: return kDesktopStarted;
    case 2: return 2;
    default: return 31;
  }
}

int XdgDesktop::Open(const std::string& target) {
  // Never waited for: where xdg-open runs the handler in the foreground it
  // ends only with the handler (a player, a browser).
  int error = 0;
  if (StartDetached({"xdg-open", target}, {}, true, &error) > 0) return kDesktopStarted;
  return error == ENOENT ? 31 : StartCode(error);  // no xdg-open: no handler
}

int XdgDesktop::StartProgram(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  int error = 0;
  return StartDetached(argv, {}, false, &error) > 0 ? kDesktopStarted : StartCode(error);
}

}  // namespace mirvanel::fennimo
