#include "platform/qt/QtKoreanTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace mirvanel {

bool InstallQtKoreanTranslations(QCoreApplication* app) {
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  bool base = false;
  // The catalogues of the Qt modules the program and its plug-ins show texts from.
  for (const char* module : {"qtbase", "qtmultimedia", "qtwebengine"}) {
    auto* translator = new QTranslator(app);
    if (translator->load(QString::fromLatin1(module) + QStringLiteral("_ko"), folder)) {
      QCoreApplication::installTranslator(translator);
      if (qstrcmp(module, "qtbase") == 0) base = true;
    } else {
      delete translator;
    }
  }
  return base;
}

}  // namespace mirvanel
