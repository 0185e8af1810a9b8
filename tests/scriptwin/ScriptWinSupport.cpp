/*
 * Builds a script manager window over folders in a temporary directory and a fake host whose
 * settings turn off the run alert and the login warning. Open creates and shows the window and
 * pumps events until it has read its script list. Run, Frame, Lines and Texts all use frm, so they
 * need Open first. ModalQueue polls for the active modal widget on a timer and gives each new one
 * to the next queued handler.
 */
#include "tests/scriptwin/ScriptWinSupport.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>

#include <Qsci/qsciscintilla.h>

#include <filesystem>

#include "Tframeedit.h"

namespace mirvanel::test {

ScriptWindow::ScriptWindow() {
  for (const auto& f : {shipped, user}) std::filesystem::create_directories(f);
  context.host = &host;
  context.pluginFolder = pluginFolder;
  context.userScriptFolder = user;
  context.tempFolder = temp;
  context.fileVersion = "1.2.3.4";
  host.SetSetting("plug_zentrava", "showalert", "0");
  host.SetSetting("plug_zentrava", "warnlogin", "0");
}

ScriptWindow::~ScriptWindow() { frm.reset(); }

zentrava::Tfrmmain& ScriptWindow::Open() {
  frm = std::make_unique<zentrava::Tfrmmain>(context);
  frm->show();
  QTest::qWait(1);
  // The 1 ms wait lets the show start the list reading. After that, the loop waits at most 2000 ×
  // 5 ms = 10 s and returns even if reading has not finished.
  for (int i = 0; i < 2000 && frm->Reading(); ++i) QTest::qWait(5);
  return *frm;
}

Tframeedit* ScriptWindow::Frame() const { return frm->CurrentFrame(); }

bool ScriptWindow::Run(const std::string& text, int timeoutMs) {
  Frame()->SynEdit1()->setText(QString::fromStdString(text));
  frm->Run();
  // Polls every 5 ms. A false result means the job was still running after timeoutMs, and it is
  // left running.
  for (int waited = 0; frm->Running(); waited += 5) {
    if (waited > timeoutMs) return false;
    QTest::qWait(5);
  }
  return true;
}

std::vector<std::pair<QString, QColor>> ScriptWindow::Lines() const {
  std::vector<std::pair<QString, QColor>> out;
  auto* memo = frm->findChild<QPlainTextEdit*>("memo1");
  for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next()) {
    // The line's colour is the foreground of the block's first fragment. An empty line has no
    // fragment and gets an invalid QColor.
    QColor color = b.begin().atEnd() ? QColor() : b.begin().fragment().charFormat().foreground().color();
    out.emplace_back(b.text(), color);
  }
  return out;
}

QStringList ScriptWindow::Texts() const {
  QStringList out;
  for (const auto& [text, color] : Lines()) out << text;
  return out;
}

ModalQueue::ModalQueue() {
  timer_.setInterval(10);
  QObject::connect(&timer_, &QTimer::timeout, [this] {
    QWidget* modal = QApplication::activeModalWidget();
    // The "answered" property marks a window that has already had its handler. Without it, a
    // dialog still open at the next 10 ms tick would take the following handler too. When no
    // handler waits, modals are left alone.
    if (!modal || handlers_.empty() || modal->property("answered").toBool()) return;
    modal->setProperty("answered", true);
    auto handler = std::move(handlers_.front());
    handlers_.pop_front();
    classes.push_back(modal->metaObject()->className());
    handler(modal);
  });
  timer_.start();
}

}  // namespace mirvanel::test
