#include "client/main/ApplicationSetup.h"

#include <QApplication>
#include <QLocale>

#include "platform/qt/QtKoreanTranslations.h"

namespace mirvanel {

bool SetUpApplication() {
  QApplication::setApplicationName("mirvanel");
  // Texts that Qt takes from the locale (file types in the file dialogs) follow
  // the program's language too.
  QLocale::setDefault(QLocale(QLocale::Korean, QLocale::SouthKorea));
  return InstallQtKoreanTranslations(QCoreApplication::instance());
}

}  // namespace mirvanel
