/*
 * Carries out the desktop seam's requests: files and addresses go to DesktopHandler::Open, and
 * programs go to RunProgram without waiting for them. Open failures are tied to reports_, and
 * ShellExecuteCode turns each one into the int code the caller's callback expects.
 */
#include "plugin/media/windows/XdgDesktop.h"

#include "common/FileHelpers.h"
#include "platform/qt/DesktopHandler.h"
#include "plugin/media/core/ShellExecuteErrorText.h"

namespace mirvanel::fennimo {

void XdgDesktop::Open(const std::string& target, std::function<void(int code)> failed) {
  // Without a callback no failure report is wanted, so the plain open is used and nothing is tied
  // to reports_.
  if (!failed) {
    DesktopHandler::Open(target);
    return;
  }
  DesktopHandler::Open(target, &reports_,
                       [failed = std::move(failed)](OpenFailure failure) { failed(ShellExecuteCode(failure)); });
}

void XdgDesktop::StartProgram(const std::string& program, const std::vector<std::string>& arguments) {
  // argv[0] is the program itself, followed by the arguments in their given order.
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  RunProgram(argv, true);
}

}  // namespace mirvanel::fennimo
