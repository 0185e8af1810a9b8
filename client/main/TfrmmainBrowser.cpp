// The browser frame under the file list with its back and forward, and the
// blog page opener's own window.
#include <QAction>
#include <QSplitter>
#include <QTimer>
#include <QUrl>

#include "client/browser/TBlogBrowser.h"
#include "client/browser/Tframewb.h"
#include "client/dialogs/MessageBoxes.h"
#include "client/main/Tfrmmain.h"
#include "engine/TAdminLogin.h"
#include "engine/TSimpleConfig.h"
#include "engine/Ttistory.h"

namespace mirvanel {

Tframewb* Tfrmmain::ShowBrowserFrame() {
  // The frame is made once, on the first call, with hooks back into the window; later calls only
  // show it again if it is hidden.
  if (!framewb_) {
    Tframewb::Hooks hooks;
    hooks.plugins = [this] { return plugins_.get(); };
    hooks.history = [this](bool back, bool forward) {
      // Back and forward follow the frame's history, enabled just when it can go that way.
      Command("TBItem10")->setEnabled(back);
      Command("TBItem5")->setEnabled(forward);
    };
    // The frame reports its height when it closes; the height is kept in the settings for the next
    // show.
    hooks.closing = [this](int height) { settings_.framewb_height = height; };
    hooks.mediaEnded = [this] {
      // Queued: the page's call returns before the list and the page change.
      if (settings_.c_music_repeat) QTimer::singleShot(0, this, &Tfrmmain::PlayNextMusic);
    };
    hooks.downloadFolder = [this] { return QString::fromStdString(settings_.userdownfolder.get()); };
    framewb_ = new Tframewb(std::move(hooks));
    framewb_->hide();
    rightSplitter_->addWidget(framewb_);
    // Only the bar and list stretch, so on a resize the browser frame keeps its height.
    rightSplitter_->setStretchFactor(0, 1);
  }
  if (framewb_->isHidden()) {
    framewb_->show();
    // The height is at least 5 and the total at least height + 50, so the list keeps 50 or more: a
    // 400-high splitter with 120 stored gives 280 and 120, and a 100-high one gives 50 and 120.
    const int height = std::max(5, int(settings_.framewb_height));
    const int total = std::max(rightSplitter_->height(), height + 50);
    rightSplitter_->setSizes({total - height, height});
  }
  return framewb_;
}

// Both commands make and show the frame first when it is missing or hidden.
void Tfrmmain::TBItem10Click() { ShowBrowserFrame()->Back(); }
void Tfrmmain::TBItem5Click() { ShowBrowserFrame()->Forward(); }

TBlogBrowser* Tfrmmain::BlogBrowser() const { return blogBrowser_.data(); }

void Tfrmmain::OpenBlogPage(const QString& address) {
  if (!tistory_ || released_) return;
  const TtistoryAccount account = tistory_->Account();
  // The window is tied to one account by its API address and user id joined with "|".
  const QString key = QString::fromStdString(account.apiurl + "|" + account.userid);
  const QUrl page = QUrl::fromUserInput(address);
  // A visible window of the same account just opens the page, without logging in again.
  if (key == blogBrowserKey_ && blogBrowser_ && blogBrowser_->isVisible()) {
    blogBrowser_->Open(page);
  } else {
    // Another account, or the user closed the window: a new window logs in anew.
    if (blogBrowser_) delete blogBrowser_.data();
    blogBrowser_ = new TBlogBrowser(
        [this] { MessageBoxes::Error(this, QString::fromUtf8(TBlogBrowser::kLoginTimeoutText)); }, this);
    blogBrowser_->show();
    blogBrowser_->LogInThenOpen(QUrl::fromUserInput(QString::fromStdString(account.loginurl)),
                                QByteArray::fromStdString(TAdminLogin::FormBody(account.userid, account.password)),
                                page);
  }
  blogBrowserKey_ = key;
  blogBrowser_->raise();
  blogBrowser_->activateWindow();
}

}  // namespace mirvanel
