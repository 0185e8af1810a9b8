// Brings a top-level window back to the user: out of the tray or the task
// bar, raised, and the window manager asked for the keys the standard way, so
// that its own rules decide: it may hand them over or mark the window for
// attention. With a modal dialog up, that dialog is what the user must reach.
#pragma once

class QWidget;

namespace mirvanel {

void BringForward(QWidget* window);

}  // namespace mirvanel
