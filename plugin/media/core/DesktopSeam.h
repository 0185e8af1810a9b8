// Where the plug-in hands addresses and programs to the desktop.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace mirvanel::fennimo {

class DesktopSeam {
public:
  virtual ~DesktopSeam() = default;
  // An address or a file, by the desktop's default handler; never waits for
  // it. failed, when given, is called later on the window thread with a code
  // of ShellExecuteErrorText when the desktop could not open it, and never
  // once this seam has gone.
  virtual void Open(const std::string& target, std::function<void(int code)> failed = {}) = 0;
  // A program by its path, with arguments; whether it runs is not learnt.
  virtual void StartProgram(const std::string& program, const std::vector<std::string>& arguments) = 0;
};

}  // namespace mirvanel::fennimo
