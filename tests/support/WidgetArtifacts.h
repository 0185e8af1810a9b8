// Pictures of what window tests show, for a reader to look at.
#pragma once

#include <QString>

class QWidget;

namespace mirvanel::test {

// Saves widget->grab() as <name>.png under build/test-artifacts/; returns the path.
QString SaveWidgetPicture(QWidget* widget, const QString& name);

}  // namespace mirvanel::test
