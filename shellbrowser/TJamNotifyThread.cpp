/*
 * Posts each hub change as a queued call, so Receive runs later on the notifier's thread with the
 * generation the change was subscribed under.
 */
#include "shellbrowser/TJamNotifyThread.h"

#include <QMetaObject>

#include "shellbrowser/TJamShellChangeNotifier.h"

namespace mirvanel {

void TJamNotifyThread::Post(TJamShellChangeNotifier* notifier, int generation, const ShellChange& change) {
  QMetaObject::invokeMethod(
      notifier, [notifier, generation, change] { notifier->Receive(generation, change); }, Qt::QueuedConnection);
}

}  // namespace mirvanel
