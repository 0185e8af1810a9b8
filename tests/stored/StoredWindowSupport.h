// Driving the real main window against the in-process test blog: logging
// in through the login dialog, answering input boxes.
#pragma once

#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include "client/login/Tfrmlogin.h"
#include "client/main/Tfrmmain.h"
#include "tests/support/WindowTestHome.h"
#include "tests/widgets/FakeTrayBackend.h"
#include "tools/testblog/TestBlog.h"

namespace mirvanel::test {

inline std::unique_ptr<Tfrmmain> MakeWindow() {
  auto window = std::make_unique<Tfrmmain>(nullptr, std::make_unique<FakeTrayBackend>());
  window->resize(900, 640);
  window->show();
  return window;
}

// Logs in through the login dialog and waits for the folder tree.
inline bool LogIn(Tfrmmain& window, testblog::TestBlog& blog) {
  bool filled = false;
  QTimer::singleShot(0, &window, [&] {
    auto* login = window.findChild<Tfrmlogin*>();
    if (!login) return;
    login->findChild<QComboBox*>("ComboBox2")->setEditText(QString::fromStdString(blog.Url("/")));
    login->findChild<QLineEdit*>("Edit3")->setText(QString::fromStdString(blog.Url("/login")));
    login->findChild<QLineEdit*>("Edit1")->setText(QString::fromStdString(blog.options().user));
    login->findChild<QLineEdit*>("Edit2")->setText(QString::fromStdString(blog.options().password));
    login->findChild<QPushButton*>("BitBtn1")->click();
    filled = true;
  });
  window.findChild<QAction*>("TBItem3")->trigger();
  if (!filled) return false;
  return QTest::qWaitFor([&] { return !window.FolderCallRunning() && window.FolderTree()->topLevelItemCount() == 1; },
                         10000);
}

// Answers the next modal input box with text (OK), or cancels it when text is null.
inline void AnswerInputBox(QObject* context, const QString* text) {
  const QString answer = text ? *text : QString();
  const bool ok = text != nullptr;
  auto* timer = new QTimer(context);
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, answer, ok] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    timer->stop();
    timer->deleteLater();
    if (auto* edit = dialog->findChild<QLineEdit*>()) edit->setText(answer);
    if (ok)
      dialog->accept();
    else
      dialog->reject();
  });
  timer->start();
}

// Runs act on the next modal dialog of type D once it shows.
template <class D, class Act>
void AnswerModal(QObject* context, Act act) {
  auto* timer = new QTimer(context);
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
    auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
    if (!dialog) return;
    timer->stop();
    timer->deleteLater();
    act(dialog);
  });
  timer->start();
}

inline QTreeWidgetItem* Node(Tfrmmain& window, const QString& path) {
  return window.FindNodeByPath(window.FolderTree()->topLevelItem(0), path);
}

}  // namespace mirvanel::test
