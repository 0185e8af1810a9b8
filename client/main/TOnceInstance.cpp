/*
 * Decides at construction which copy this is: a non-blocking exclusive flock on a lock file in
 * Folder() makes it First and starts a local server; otherwise it connects to that socket, writes
 * its argument text and disconnects. The server collects each connection's bytes and emits them as
 * one ArgumentReceived when that connection ends. lockFd_ keeps the lock until destruction.
 */
#include "client/main/TOnceInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include "client/dialogs/MessageBoxes.h"
#include "platform/Folders.h"

namespace mirvanel {

namespace {
// The first copy takes the lock before it listens: a start in between waits this long.
constexpr int kAnswerWaitMs = 5000;
}  // namespace

// Example: "/usr/bin/x.exe", "a", "b" give "a b " with the trailing blank kept, since the first
// argument's text is cleared.
QByteArray TOnceInstance::ArgumentText(const QList<QByteArray>& arguments) {
  QByteArray text;
  for (const QByteArray& argument : arguments) {
    text += argument;
    text += ' ';
    if (text.toUpper().contains(".EXE")) text.clear();
  }
  return text;
}

QByteArray TOnceInstance::Trimmed(const QByteArray& text) {
  qsizetype begin = 0, end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return text.mid(begin, end - begin);
}

QString TOnceInstance::Folder() {
  const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
  struct stat st {};
  // Used only when absolute, an existing directory and owned by this user.
  if (runtime.startsWith('/') && stat(runtime.constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
      st.st_uid == getuid())
    return QString::fromLocal8Bit(runtime);
  return QString::fromStdString(DataFolder());
}

TOnceInstance::TOnceInstance(const QList<QByteArray>& arguments, QObject* parent) : QObject(parent) {
  const QString folder = Folder();
  const QByteArray lockPath = QFile::encodeName(folder + "/mirvanel.lock");
  const QString socketPath = folder + "/mirvanel.socket";
  lockFd_ = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  // A lock file that cannot be opened is treated like a taken lock: this start tries to hand over.
  if (lockFd_ >= 0 && flock(lockFd_, LOCK_EX | LOCK_NB) == 0) {
    Listen(socketPath);
    role_ = Role::First;
    return;
  }
  if (lockFd_ >= 0) ::close(lockFd_);
  lockFd_ = -1;
  role_ = HandOver(socketPath, ArgumentText(arguments)) ? Role::HandedOver : Role::Failed;
}

TOnceInstance::~TOnceInstance() {
  if (server_) server_->close();
  if (lockFd_ >= 0) ::close(lockFd_);
}

void TOnceInstance::Listen(const QString& socketPath) {
  // Whatever lies there belongs to a copy that is gone: we hold the lock.
  QLocalServer::removeServer(socketPath);
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(socketPath)) listenError_ = server_->errorString();
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
      auto received = std::make_shared<QByteArray>();
      connect(socket, &QLocalSocket::readyRead, socket, [socket, received] { *received += socket->readAll(); });
      // The text is emitted only on disconnect; a sender that writes nothing gives an empty text.
      connect(socket, &QLocalSocket::disconnected, this, [this, socket, received] {
        *received += socket->readAll();
        socket->deleteLater();
        emit ArgumentReceived(*received);
      });
    }
  });
}

void TOnceInstance::ReportListenError(QWidget* window) const {
  if (listenError_.isEmpty()) return;
  MessageBoxes::Error(window, QStringLiteral("다른 실행을 받을 준비를 하지 못했습니다 (%1).\n"
                                             "이 프로그램이 떠 있는 동안 다시 실행하면 창이 열리지 않습니다.")
                                  .arg(listenError_));
}

bool TOnceInstance::HandOver(const QString& socketPath, const QByteArray& text) {
  QDeadlineTimer deadline(kAnswerWaitMs);
  QLocalSocket socket;
  while (true) {
    socket.connectToServer(socketPath);
    // Retries every 50 ms until kAnswerWaitMs: the first copy may hold the lock before it listens.
    if (socket.waitForConnected(500)) break;
    if (deadline.hasExpired()) return false;
    QThread::msleep(50);
  }
  socket.write(text);
  while (socket.bytesToWrite() > 0)
    if (!socket.waitForBytesWritten(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())))) return false;
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(1000);
  return true;
}

}  // namespace mirvanel
