// The command runner for tests: records every argument list, answers with a
// chosen status, and an output for the first program name that matches.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "plugin/media/core/CommandRunner.h"

namespace mirvanel::test {

class RecordingRunner final : public fennimo::CommandRunner {
public:
  std::vector<std::vector<std::string>> runs;
  std::map<std::string, std::string> outputs;  // by program name
  int status = 0;
  int failAt = -1;  // the run (0-based) that fails with status 1

  int Run(const std::vector<std::string>& argv, std::string* output) override {
    runs.push_back(argv);
    if (output && !argv.empty() && outputs.count(argv[0])) *output = outputs[argv[0]];
    if (int(runs.size()) - 1 == failAt) return 1;
    return status;
  }
};

}  // namespace mirvanel::test
