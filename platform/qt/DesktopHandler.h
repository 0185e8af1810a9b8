// Hands a file or an address to the desktop's handler (xdg-open) without ever
// waiting for it: where xdg-open runs the handler in the foreground it ends
// only with the handler. Its end comes from the child's pidfd on a socket
// notifier (or, where the kernel gives none, from asking now and then), not
// from QProcess: a QProcess kills its program when it goes, and a handler must
// outlive the window, and the program, that started it.
#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <string>

#include "platform/ChildProcess.h"
#include "platform/OpenFailure.h"

class QSocketNotifier;

namespace mirvanel {

class DesktopHandler final : public QObject {
  Q_OBJECT

public:
  // Starts xdg-open with target (bytes, as the file system has them). ended
  // comes once, from the event loop (on the next pass when xdg-open cannot
  // start), and the object then deletes itself. Until then it belongs to the
  // application, so a receiver may go first: xdg-open is reaped all the same.
  static DesktopHandler* Open(const std::string& target);
  // As Open; failed runs when xdg-open says it could not open target, unless
  // receiver has gone by then.
  static void Open(const std::string& target, const QObject* receiver, std::function<void(OpenFailure)> failed);
  ~DesktopHandler() override;

signals:
  void ended(mirvanel::OpenFailure failure);

private:
  explicit DesktopHandler(ChildProcess child);
  void AskAfter(int milliseconds);
  void Report(OpenFailure failure);

  ChildProcess child_;
  std::unique_ptr<QSocketNotifier> notifier_;  // goes before the child's descriptor
};

}  // namespace mirvanel
