#include "client/widgets/DesktopOpener.h"

#include <QWidget>

#include "client/dialogs/MessageBoxes.h"
#include "platform/qt/DesktopHandler.h"

namespace mirvanel {

void DesktopOpener::Open(QWidget* owner, const QString& address) {
  DesktopHandler* handler = DesktopHandler::Open(address.toStdString());
  if (!owner) return;
  QObject::connect(handler, &DesktopHandler::ended, owner, [owner](OpenFailure failure) {
    if (failure != OpenFailure::kNone) MessageBoxes::Error(owner, QString::fromUtf8(kCannotOpenText));
  });
}

}  // namespace mirvanel
