// Message boxes whose title a window manager shows whole: Qt sizes a box for
// its text and leaves only 50 pixels beside the title, less than a title bar
// takes for its icon and buttons, so a short message got a cut title.
#pragma once

#include <QMessageBox>

namespace mirvanel {

// The width a window needs for the window manager to show title whole.
int TitleBarWidth(const QString& title);

// Widens box (not yet shown) so that its title fits in the title bar.
void KeepTitleWhole(QMessageBox* box);

// A box with an OK button and the title kept whole (questions: AskYesNo).
void ShowMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text);

}  // namespace mirvanel
