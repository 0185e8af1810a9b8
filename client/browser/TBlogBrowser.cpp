/*
 * A top-level browser window that posts a login form first and then loads the pending address.
 * That happens when the login page finishes loading or when a single-shot 3000 ms timer fires,
 * whichever comes first. While the login runs, Open only replaces the pending address, so the last
 * one asked for wins.
 */
#include "client/browser/TBlogBrowser.h"

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineHttpRequest>
#include <QWebEngineView>

namespace mirvanel {

TBlogBrowser::TBlogBrowser(std::function<void()> timedOut, QWidget* parent)
    : QWidget(parent, Qt::Window), timedOut_(std::move(timedOut)) {
  setObjectName("blogbrowser");
  // Closing the window deletes it, which is why LoginEnded checks whether it still exists.
  setAttribute(Qt::WA_DeleteOnClose);
  resize(1000, 720);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  view_ = new QWebEngineView(this);
  view_->setObjectName("blogview");
  layout->addWidget(view_);
  connect(view_, &QWebEngineView::titleChanged, this, &QWidget::setWindowTitle);
  loginTimer_ = new QTimer(this);
  loginTimer_->setSingleShot(true);
  loginTimer_->setTimerType(Qt::PreciseTimer);  // never before the 3000 ms are up
  loginTimer_->setInterval(kLoginTimeoutMs);
  connect(loginTimer_, &QTimer::timeout, this, [this] { LoginEnded(true); });
  // Any finished load, whether it succeeded or failed, ends the login. Loads outside a login are
  // ignored.
  connect(view_, &QWebEngineView::loadFinished, this, [this](bool) {
    if (loggingIn_) LoginEnded(false);
  });
}

void TBlogBrowser::LogInThenOpen(const QUrl& loginUrl, const QByteArray& formBody, const QUrl& address) {
  QWebEngineHttpRequest request(loginUrl, QWebEngineHttpRequest::Post);
  request.setHeader(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/x-www-form-urlencoded"));
  request.setPostData(formBody);
  // The flag and the pending address are set before load(), so the loadFinished of this very
  // request is caught.
  loggingIn_ = true;
  pending_ = address;
  loginTimer_->start();
  view_->load(request);
}

void TBlogBrowser::Open(const QUrl& address) {
  if (loggingIn_) {
    pending_ = address;
    return;
  }
  view_->load(address);
}

void TBlogBrowser::LoginEnded(bool timedOut) {
  loggingIn_ = false;
  // Stopping the timer keeps a late timeout from running LoginEnded a second time after the load
  // has finished.
  loginTimer_->stop();
  QPointer<TBlogBrowser> alive(this);
  if (timedOut && timedOut_) timedOut_();  // a message box: the user may close us meanwhile
  // The QPointer turns null if the callback's message box led to the window being closed and
  // deleted.
  if (alive) view_->load(pending_);
}

}  // namespace mirvanel
