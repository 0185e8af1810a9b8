// Hands a web address to the desktop's handler without ever waiting for it on
// the GUI thread; when xdg-open says it could not open it (see OpenFailure.h),
// an error box shows on the owner.
#pragma once

#include <QString>

class QWidget;

namespace mirvanel {

class DesktopOpener {
public:
  static constexpr const char* kCannotOpenText =
      "페이지를 열 수 없습니다.\n이 데스크톱에는 웹 주소를 여는 프로그램(xdg-open)이 없거나 실패했습니다.";

  // The error box, if any, comes later; nothing is shown once owner is gone.
  static void Open(QWidget* owner, const QString& address);
};

}  // namespace mirvanel
