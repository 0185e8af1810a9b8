// The desktop seam for tests: records what would have been opened or started
// and answers with a chosen code.
#pragma once

#include <string>
#include <vector>

#include "plugin/media/core/DesktopSeam.h"

namespace mirvanel::test {

class RecordingDesktop final : public fennimo::DesktopSeam {
public:
  std::vector<std::string> opened;
  std::vector<std::vector<std::string>> started;  // program, then its arguments
  int answer = fennimo::kDesktopStarted;

  int Open(const std::string& target) override {
    opened.push_back(target);
    return answer;
  }
  int StartProgram(const std::string& program, const std::vector<std::string>& arguments) override {
    started.push_back({program});
    started.back().insert(started.back().end(), arguments.begin(), arguments.end());
    return answer;
  }
};

}  // namespace mirvanel::test
