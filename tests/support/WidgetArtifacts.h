// Pictures of what window tests show, for a reader to look at.
#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

class QWidget;

namespace mirvanel::test {

// Saves widget->grab() as <name>.png under build/test-artifacts/; returns the path.
QString SaveWidgetPicture(QWidget* widget, const QString& name);

// What the X server shows in area (the whole screen when empty), saved as
// <name>.png under build/test-artifacts/ for a reader.
QImage GrabScreen(const QRect& area, const QString& name);

// What the screen shows over the frames of windows (dialogs and open menus
// included, which a widget's own grab leaves out), as <name>.png under
// build/test-artifacts/ and, for a guide picture when MIRVANEL_SCREENSHOTS
// names a folder, a small copy there. Guide pictures are taken on a real X
// server with a window manager (scripts/screenshots).
void SaveScreenPicture(const QList<QWidget*>& windows, const QString& name, bool guide = true);

}  // namespace mirvanel::test
