// SIGTERM and SIGINT (a session ending, Ctrl-C in a terminal) close the main
// window as an update does: without questions, every job cancelled and joined,
// settings saved. Signals are turned into an event through a pipe.
#pragma once

#include <QObject>

class QSocketNotifier;

namespace mirvanel {

class TerminationSignals : public QObject {
  Q_OBJECT
public:
  explicit TerminationSignals(QObject* parent = nullptr);
  ~TerminationSignals() override;

signals:
  void Terminate();

private:
  QSocketNotifier* notifier_ = nullptr;
};

}  // namespace mirvanel
