// The update check of every start, and the update library's notices and
// questions, shown on the GUI thread while the update thread waits.
#include <unistd.h>

#include <climits>
#include <fstream>
#include <iterator>

#include "client/dialogs/MessageBoxes.h"
#include "client/main/Tfrmmain.h"
#include "engine/Tupdate.h"
#include "platform/Folders.h"
#include "platform/ModuleVersion.h"
#include "platform/qt/QtMessageTarget.h"

namespace mirvanel {

namespace {

std::string RunningProgram() {
  char buf[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : ProgramFolder() + "/mirvanel";
}

// The program's own arguments as the kernel holds them: bytes, whatever
// their encoding, so the launcher starts the program with the very same.
std::vector<std::string> ProgramArguments() {
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < all.size()) {
    std::size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    arguments.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  if (!arguments.empty()) arguments.erase(arguments.begin());  // the program itself
  return arguments;
}

}  // namespace

void Tfrmmain::StartUpdateCheck() {
  if (update_) return;
  updateAsker_ = QtMessageTarget::create([this](unsigned message, WParam wParam, LParam lParam) -> LResult {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(lParam));
    const QString caption = QString::fromUtf8(reinterpret_cast<const char*>(wParam));
    if (message == Tupdate::kUpdateQuestion)
      return MessageBoxes::Question(this, text, DefaultAnswer::Yes, caption) ? 1 : 0;
    MessageBoxes::Information(this, text, caption);
    return 0;
  });
  Tupdate::Setup setup;
  setup.programFolder = ProgramFolder();
  setup.programPath = RunningProgram();
  setup.arguments = ProgramArguments();
  setup.version = GetFileVersion(setup.programPath);
  setup.window = target_;
  setup.asker = updateAsker_;
  update_ = std::make_unique<Tupdate>(std::move(setup));
  update_->Start();
}

// Never waits: the thread ends by itself soon after, holding what it uses,
// and is joined when the window object goes (after the window is gone).
void Tfrmmain::StopUpdateCheck() {
  if (updateAsker_) updateAsker_->close();
  if (update_) update_->Stop();
}

}  // namespace mirvanel
