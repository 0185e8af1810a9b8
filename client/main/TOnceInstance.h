// One copy of the program per user session. The first copy holds a lock file
// and listens on a local socket beside it (in XDG_RUNTIME_DIR); a later start
// finds the lock taken, hands its argument text over the socket and ends
// without touching settings, catalogue or logs. The kernel drops the lock of a
// copy that crashed, so its left-over socket never blocks a start.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

class QLocalServer;
class QWidget;

namespace mirvanel {

class TOnceInstance : public QObject {
  Q_OBJECT
public:
  enum class Role {
    First,       // this copy runs; the socket listens
    HandedOver,  // another copy runs and has the text: end with exit code 0
    Failed,      // another copy holds the lock but does not answer
  };

  // arguments: the command line after the program name, as bytes.
  explicit TOnceInstance(const QList<QByteArray>& arguments, QObject* parent = nullptr);
  ~TOnceInstance() override;

  Role role() const { return role_; }
  // The first copy could not listen (the reason), so later starts cannot
  // hand over; empty when it listens or is not the first.
  QString ListenError() const { return listenError_; }
  // The error box for ListenError, when there is one.
  void ReportListenError(QWidget* window) const;

  // Each argument followed by one blank; the text so far is dropped whenever
  // it contains ".EXE" in any case. Empty: nothing is handed over.
  static QByteArray ArgumentText(const QList<QByteArray>& arguments);
  // Blanks and control characters off both ends.
  static QByteArray Trimmed(const QByteArray& text);
  // XDG_RUNTIME_DIR when usable, else the data folder.
  static QString Folder();

signals:
  // In the first copy: a later start's text (empty: it only wants the window raised).
  void ArgumentReceived(const QByteArray& text);

private:
  bool HandOver(const QString& socketPath, const QByteArray& text);
  void Listen(const QString& socketPath);

  Role role_ = Role::Failed;
  int lockFd_ = -1;
  QLocalServer* server_ = nullptr;
  QString listenError_;
};

}  // namespace mirvanel
