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

enum : unsigned { kAskerNotice = 1, kAskerQuestion = 2 };

void Notice(void* context, const char*, const char* text) {
  static_cast<MessageTarget*>(context)->send(kAskerNotice, 0, reinterpret_cast<LParam>(text), 0);
}

std::int32_t Ask(void* context, const char*, const char* text) {
  // A closed window answers No.
  return static_cast<std::int32_t>(
      static_cast<MessageTarget*>(context)->send(kAskerQuestion, 0, reinterpret_cast<LParam>(text), 0));
}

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
  updateAsker_ = QtMessageTarget::create([this](unsigned message, WParam, LParam lParam) -> LResult {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(lParam));
    if (message == kAskerQuestion) return MessageBoxes::Question(this, text) ? 1 : 0;
    MessageBoxes::Information(this, text);
    return 0;
  });
  Tupdate::Setup setup;
  setup.programFolder = ProgramFolder();
  setup.programPath = RunningProgram();
  setup.arguments = ProgramArguments();
  setup.version = GetFileVersion(setup.programPath);
  setup.window = target_;
  // The callbacks cast the context back to the base class: hand them exactly that.
  setup.owner = UpdateOwner{static_cast<MessageTarget*>(updateAsker_.get()), &Notice, &Ask};
  update_ = std::make_unique<Tupdate>(std::move(setup));
  update_->Start();
}

void Tfrmmain::StopUpdateCheck() {
  if (updateAsker_) updateAsker_->close();
  if (update_) update_->Join();
  update_.reset();
}

}  // namespace mirvanel
