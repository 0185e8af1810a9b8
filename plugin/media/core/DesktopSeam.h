// Where the plug-in hands addresses and programs to the desktop. Results use
// the codes of ShellExecuteErrorText: above 32 = started.
#pragma once

#include <string>
#include <vector>

namespace mirvanel::fennimo {

inline constexpr int kDesktopStarted = 33;

class DesktopSeam {
public:
  virtual ~DesktopSeam() = default;
  // An address or a file, by the desktop's default handler.
  virtual int Open(const std::string& target) = 0;
  // A program by its full path, with arguments.
  virtual int StartProgram(const std::string& program, const std::vector<std::string>& arguments) = 0;
};

// xdg-open and a plain spawn, both detached: the desktop's handler may run
// as long as it likes without holding a window.
class XdgDesktop final : public DesktopSeam {
public:
  int Open(const std::string& target) override;
  int StartProgram(const std::string& program, const std::vector<std::string>& arguments) override;

  // xdg-open's exit status as a code, for a caller that learns it: 0
  // started, 2 file not found, 3 and 4 no handler or the handler failed,
  // anything else a general error.
  static int OpenStatusCode(int exitStatus);
};

}  // namespace mirvanel::fennimo
