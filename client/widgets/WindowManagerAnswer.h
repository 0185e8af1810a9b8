// Waits for the window manager's answer to a window being shown: the window
// mapped on the screen, and given the keys if the manager gives them. Taken
// away before that answer, a modal dialog leaves the program counting a
// window focused that the manager never focused, while the keys go to
// another: the window takes none. A manager that never answers is waited
// for at most a bound.
#pragma once

#include <functional>

#include <QObject>
#include <QPointer>
#include <QTimer>

class QWidget;

namespace mirvanel {

class WindowManagerAnswer : public QObject {
public:
  WindowManagerAnswer(QWidget* window, int boundMs);

  // True when nothing is awaited: the window is hidden or answered.
  bool Answered() const;
  // Runs then once answered, at once when it is already; replaces a wait
  // that has not run yet.
  void WhenAnswered(std::function<void()> then);
  void Cancel();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Check();

  QPointer<QWidget> window_;
  QTimer bound_;
  std::function<void()> then_;
};

}  // namespace mirvanel
