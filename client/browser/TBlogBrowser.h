// The blog page opener's window: a top-level browser of our own that first
// posts the blog's admin login form, then shows the page asked for. The wait
// for the login page is a timer, never a loop on the GUI thread.
#pragma once

#include <functional>

#include <QByteArray>
#include <QUrl>
#include <QWidget>

class QTimer;
class QWebEngineView;

namespace mirvanel {

class TBlogBrowser : public QWidget {
  Q_OBJECT
public:
  static constexpr int kLoginTimeoutMs = 3000;
  static constexpr const char* kLoginTimeoutText = "브라우져 로그인처리 시간이 초과했습니다.";

  // timedOut: the login page did not finish within kLoginTimeoutMs; the
  // page asked for is opened after it returns.
  explicit TBlogBrowser(std::function<void()> timedOut, QWidget* parent = nullptr);

  // Posts the form body ("application/x-www-form-urlencoded") to loginUrl;
  // once that page has loaded (or the wait ran out) shows address.
  void LogInThenOpen(const QUrl& loginUrl, const QByteArray& formBody, const QUrl& address);
  // Shows address; while the login still runs, it becomes the page shown after it.
  void Open(const QUrl& address);
  bool LoggingIn() const { return loggingIn_; }
  QWebEngineView* View() const { return view_; }

private:
  void LoginEnded(bool timedOut);

  std::function<void()> timedOut_;
  QWebEngineView* view_;
  QTimer* loginTimer_;
  bool loggingIn_ = false;
  QUrl pending_;
};

}  // namespace mirvanel
