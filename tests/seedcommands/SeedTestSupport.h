// Answering the seed commands' modal windows from a test: whatever modal
// window shows goes to a handler, and file dialogs are answered by typing.
#pragma once

#include <functional>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include "engine/TSimpleConfig.h"

namespace mirvanel::test {

// Hands each modal window that shows to the handler (again and again while
// it stays), for as long as this object lives.
class ModalAnswerer : public QObject {
public:
  explicit ModalAnswerer(std::function<void(QWidget*)> handler) : handler_(std::move(handler)) {
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, [this] {
      if (QWidget* w = QApplication::activeModalWidget()) {
        ++seen_;
        handler_(w);
      }
    });
    timer_.start();
  }
  void Set(std::function<void(QWidget*)> handler) { handler_ = std::move(handler); }
  int seen() const { return seen_; }

private:
  std::function<void(QWidget*)> handler_;
  QTimer timer_;
  int seen_ = 0;
};

// Types the name as the user does: selectFile() leaves the name field alone
// while it has the focus, and the dialog then has nothing to accept.
inline void AnswerFileDialog(QFileDialog* dialog, const QString& path) {
  auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
  if (!name) qFatal("the file dialog has no name field");
  name->setText(path);
  QMetaObject::invokeMethod(dialog, "accept");
}

// A config.ini with the seed server off, for the next window to load: the
// server's port may be taken by anything else on the machine, and its error
// box is not what these tests look at.
inline bool WriteQuietConfig() {
  const QString config = QString::fromStdString(TSimpleConfig::DefaultFileName());
  QDir().mkpath(QFileInfo(config).absolutePath());
  QFile ini(config);
  if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  return ini.write("[config]\nc_serverautostart=0\n") > 0;
}

}  // namespace mirvanel::test
