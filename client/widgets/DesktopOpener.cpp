/*
 * Passes the address, as UTF-8, to DesktopHandler::Open; on an OpenFailure, the fixed cannot-open
 * text shows in an error box on owner.
 */
#include "client/widgets/DesktopOpener.h"

#include <QWidget>

#include "client/dialogs/MessageBoxes.h"
#include "platform/qt/DesktopHandler.h"

namespace mirvanel {

void DesktopOpener::Open(QWidget* owner, const QString& address) {
  DesktopHandler::Open(address.toStdString(), owner,
                       [owner](OpenFailure) { MessageBoxes::Error(owner, QString::fromUtf8(kCannotOpenText)); });
}

}  // namespace mirvanel
