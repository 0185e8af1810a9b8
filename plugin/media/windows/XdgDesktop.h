// The desktop seam on this desktop: xdg-open for files and addresses, a plain
// start for programs. Neither is waited for; a handler may run as long as it
// likes without holding a window.
#pragma once

#include <QObject>

#include "plugin/media/core/DesktopSeam.h"

namespace mirvanel::fennimo {

class XdgDesktop final : public DesktopSeam {
public:
  void Open(const std::string& target, std::function<void(int code)> failed = {}) override;
  void StartProgram(const std::string& program, const std::vector<std::string>& arguments) override;

private:
  QObject reports_;  // failures still to come are dropped with it
};

}  // namespace mirvanel::fennimo
