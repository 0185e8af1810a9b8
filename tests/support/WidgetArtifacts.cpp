#include "tests/support/WidgetArtifacts.h"

#include <QDir>
#include <QPixmap>
#include <QWidget>

namespace mirvanel::test {

QString SaveWidgetPicture(QWidget* widget, const QString& name) {
  const QString dir = QStringLiteral(MIRVANEL_TEST_ARTIFACTS_DIR);
  QDir().mkpath(dir);
  const QString path = dir + "/" + name + ".png";
  widget->grab().save(path, "PNG");
  return path;
}

}  // namespace mirvanel::test
