// Waits until the user comes back to the program, for a question a worker
// asks while the user works in another program: the window manager is asked
// to mark the window, and nothing takes the keys from that other program.
// Input to the program waits meanwhile, as it would behind the question.
#pragma once

#include <QObject>
#include <QPointer>

class QEventLoop;
class QWidget;

namespace mirvanel {

class UserReturnWait : public QObject {
public:
  // The program is the active application: one of its windows has the keys.
  static bool UserHere();
  // Ends every wait under way, unanswered: the program closes.
  static void StopAll();

  explicit UserReturnWait(QWidget* window);
  ~UserReturnWait() override;

  // True once the user is back (at once when already here); false when the
  // wait was stopped or the window asked to close meanwhile. That close is
  // made again once the worker's message has been answered.
  bool Wait();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QPointer<QWidget> window_;
  QEventLoop* loop_ = nullptr;
  bool closeAsked_ = false;
};

}  // namespace mirvanel
