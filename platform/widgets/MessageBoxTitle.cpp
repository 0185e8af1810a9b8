/*
 * Widens message boxes so the window manager has room for the whole title. TitleBarWidth estimates
 * the width needed, and KeepTitleWhole enforces it with a spacer row before the box is shown.
 */
#include "platform/widgets/MessageBoxTitle.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>

namespace mirvanel {

int TitleBarWidth(const QString& title) {
  // Room for a title bar's icon and three buttons beside the text.
  constexpr int kTitleBarExtra = 160;
  // The title is measured in the font Qt uses for the title bars of MDI subwindows.
  return QFontMetrics(QApplication::font("QMdiSubWindowTitleBar")).horizontalAdvance(title) + kTitleBarExtra;
}

void KeepTitleWhole(QMessageBox* box) {
  const int width = TitleBarWidth(box->windowTitle());
  // A fixed-width spacer in a new bottom row spanning all columns sets the box's minimum width; a
  // layout that is not a grid is left alone.
  if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

void ShowMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text) {
  QMessageBox box(icon, title, text, QMessageBox::Ok, parent);
  KeepTitleWhole(&box);
  box.exec();
}

}  // namespace mirvanel
