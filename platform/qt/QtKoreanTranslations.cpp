#include "platform/qt/QtKoreanTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "platform/qt/AnswerTexts.h"

namespace mirvanel {

namespace {

// Qt's catalogue spells "No" otherwise than the program's boxes; the boxes
// Qt builds itself (a file dialog's replace question) use ours too.
class AnswerTextTranslator final : public QTranslator {
public:
  using QTranslator::QTranslator;
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char*, int) const override {
    if (qstrcmp(context, "QPlatformTheme") == 0 && qstrcmp(source, "&No") == 0)
      return QString::fromUtf8(kNoAnswerText);
    return {};
  }
};

}  // namespace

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
  // Installed last, so asked first.
  if (base) QCoreApplication::installTranslator(new AnswerTextTranslator(app));
  return base;
}

}  // namespace mirvanel
