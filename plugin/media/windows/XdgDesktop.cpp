#include "plugin/media/windows/XdgDesktop.h"

#include "common/FileHelpers.h"
#include "platform/qt/DesktopHandler.h"
#include "plugin/media/core/ShellExecuteErrorText.h"

namespace mirvanel::fennimo {

void XdgDesktop::Open(const std::string& target, std::function<void(int code)> failed) {
  DesktopHandler* handler = DesktopHandler::Open(target);
  if (!failed) return;
  QObject::connect(handler, &DesktopHandler::ended, &reports_, [failed = std::move(failed)](OpenFailure failure) {
    if (failure != OpenFailure::kNone) failed(ShellExecuteCode(failure));
  });
}

void XdgDesktop::StartProgram(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv{program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  RunProgram(argv, true);
}

}  // namespace mirvanel::fennimo
