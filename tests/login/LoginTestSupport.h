// What the login and storage place tests share: a catalogue and the test
// blog per test, recorded message boxes, and answering a modal window.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "client/dialogs/MessageBoxes.h"
#include "engine/Ttistory.h"
#include "tests/support/TestSupport.h"
#include "tools/testblog/TestBlog.h"

namespace mirvanel::test {

// Every box the windows show, answered from a queue of answers (Yes when it
// runs dry).
struct BoxRecorder {
  std::vector<std::pair<MessageBoxes::Kind, QString>> shown;
  std::deque<bool> answers;
  BoxRecorder() {
    MessageBoxes::SetResponder([this](MessageBoxes::Kind kind, const QString& text) {
      shown.emplace_back(kind, text);
      if (answers.empty()) return true;
      bool a = answers.front();
      answers.pop_front();
      return a;
    });
  }
  ~BoxRecorder() { MessageBoxes::SetResponder(nullptr); }
  QStringList Texts() const {
    QStringList list;
    for (const auto& s : shown) list << s.second;
    return list;
  }
};

// The test blog and a fresh catalogue.
struct LoginWorld {
  TempDir tmp;
  testblog::TestBlog blog{Options()};
  std::unique_ptr<Ttistory> account;
  BoxRecorder boxes;

  LoginWorld() {
    blog.Start();
    account = std::make_unique<Ttistory>(tmp.file("main.db"));
  }
  static testblog::TestBlog::Options Options() {
    testblog::TestBlog::Options o;
    o.user = "kim";
    o.password = "pw";
    return o;
  }
  std::string Api() const { return const_cast<testblog::TestBlog&>(blog).Url("/"); }

  // A login kept in the catalogue, as an earlier successful login leaves it.
  std::int32_t KeepLogin(const std::string& apiurl, const std::string& userid, const std::string& password,
                         std::int32_t split) {
    TtistoryAccount before = account->Account();
    account->SetLogin(apiurl, apiurl + "login", userid, password, split);
    std::int32_t id = account->FindOrAddLogin();
    account->SaveLogin(Tloginrec{id, apiurl, apiurl + "login", userid, password, split});
    account->SetAccount(before);
    return id;
  }

  // Makes the blog's own account the current one, with its catalogue row.
  void LogInDirectly() {
    TtistoryAccount a;
    a.apiurl = Api();
    a.loginurl = blog.Url("/login");
    a.userid = Options().user;
    a.password = Options().password;
    a.splitsize = 6;
    a.blogid = std::string(1, '1');
    account->SetAccount(a);
    account->FindOrAddLogin();
  }

  int Calls(const std::string& rpcMethod) const {
    int n = 0;
    for (const auto& e : blog.Log())
      if (e.rpcMethod == rpcMethod) ++n;
    return n;
  }
};

// Runs act on the first modal window of type W once it shows, from the
// event loop of whoever shows it.
template <class W>
void WhenModal(std::function<void(W*)> act) {
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    if (auto* w = qobject_cast<W*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      act(w);
    }
  });
  timer->start();
}

template <class T>
T* Child(QWidget* parent, const char* name) {
  T* w = parent->findChild<T*>(name);
  if (!w) qFatal("no control %s", name);
  return w;
}

}  // namespace mirvanel::test
