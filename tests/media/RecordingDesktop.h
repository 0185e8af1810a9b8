// The desktop seam for tests: records what would have been opened or started
// and answers with a chosen code.
#pragma once

#include <string>
#include <vector>

#include "plugin/media/core/DesktopSeam.h"
#include "plugin/media/core/ShellExecuteErrorText.h"

namespace mirvanel::test {

class RecordingDesktop final : public fennimo::DesktopSeam {
public:
  std::vector<std::string> opened;
  std::vector<std::vector<std::string>> started;  // program, then its arguments
  int answer = fennimo::kDesktopStarted;          // a failure's code is told at once

  void Open(const std::string& target, std::function<void(int code)> failed) override {
    opened.push_back(target);
    if (answer <= 32 && failed) failed(answer);
  }
  void StartProgram(const std::string& program, const std::vector<std::string>& arguments) override {
    started.push_back({program});
    started.back().insert(started.back().end(), arguments.begin(), arguments.end());
  }
};

}  // namespace mirvanel::test
