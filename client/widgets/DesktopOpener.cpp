#include "client/widgets/DesktopOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "client/dialogs/MessageBoxes.h"

extern char** environ;

namespace mirvanel {

namespace {

constexpr int kPollMs = 100;

// Reaps xdg-open when it ends. Lives under the owner; a handler still
// running when the owner goes is left to the system when we exit.
class ExitWatch : public QTimer {
public:
  ExitWatch(QWidget* owner, pid_t pid) : QTimer(owner), owner_(owner), pid_(pid) {
    setInterval(kPollMs);
    connect(this, &QTimer::timeout, this, &ExitWatch::Look);
    start();
  }

private:
  void Look() {
    int status = 0;
    const pid_t ended = waitpid(pid_, &status, WNOHANG);
    if (ended == 0) return;
    stop();
    deleteLater();
    const bool failed = ended < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0;
    if (failed && owner_) MessageBoxes::Error(owner_, QString::fromUtf8(DesktopOpener::kCannotOpenText));
  }

  QPointer<QWidget> owner_;
  pid_t pid_;
};

}  // namespace

void DesktopOpener::Open(QWidget* owner, const QString& address) {
  const QByteArray text = address.toUtf8();
  char program[] = "xdg-open";
  char* argv[] = {program, const_cast<char*>(text.constData()), nullptr};
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, program, nullptr, &attr, argv, environ);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    MessageBoxes::Error(owner, QString::fromUtf8(kCannotOpenText));
    return;
  }
  new ExitWatch(owner, pid);
}

}  // namespace mirvanel
