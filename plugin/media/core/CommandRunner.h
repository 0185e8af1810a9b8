// Runs a program by an argument list, never through a shell, and waits for it.
#pragma once

#include <string>
#include <vector>

namespace mirvanel::fennimo {

class CommandRunner {
public:
  virtual ~CommandRunner() = default;
  // The exit status, or -1 when it could not start or did not exit. output,
  // when given, receives what the program wrote to its standard output.
  virtual int Run(const std::vector<std::string>& argv, std::string* output) = 0;
};

class SpawnCommandRunner final : public CommandRunner {
public:
  int Run(const std::vector<std::string>& argv, std::string* output) override;
};

}  // namespace mirvanel::fennimo
