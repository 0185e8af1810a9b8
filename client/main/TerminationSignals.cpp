/*
 * Turns SIGTERM and SIGINT into the Terminate signal on the Qt thread: the handler writes one byte
 * to a pipe and a socket notifier on its read end drains it and emits.
 */
#include "client/main/TerminationSignals.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace mirvanel {

namespace {
int gPipe[2] = {-1, -1};

void OnSignal(int) {
  const char byte = 1;
  // Only write(2) runs in the handler; on a full non-blocking pipe it fails, while a byte is
  // already waiting.
  [[maybe_unused]] ssize_t n = ::write(gPipe[1], &byte, 1);
}
}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
  // The pipe is made once for all instances; if pipe2 fails, neither notifier nor handlers are
  // installed.
  if (gPipe[0] < 0 && ::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
  notifier_ = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    char buffer[16];
    // Draining every byte turns several signals in a row into one Terminate.
    while (::read(gPipe[0], buffer, sizeof buffer) > 0) {
    }
    emit Terminate();
  });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
  signal(SIGTERM, SIG_DFL);
  signal(SIGINT, SIG_DFL);
}

}  // namespace mirvanel
