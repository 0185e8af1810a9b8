/*
 * The preview frame holds a 22-pixel header over either an embedded browser or a docked preview
 * plug-in window. ShowPreview switches between the two: a null plug-in brings up the browser,
 * creating it on first use, and a plug-in is docked and repositioned by name and preview kind.
 * FramePage attaches the QWebChannel holding Texternal only while the main frame shows the player
 * page. Closing deletes the browser and undocks the plug-in. Hooks supply the plug-in manager,
 * history state, the download folder and the media-end callback.
 */
#include "client/browser/Tframewb.h"

#include <QAction>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QStyle>
#include <QToolButton>
#include <QFileInfo>
#include <QWebChannel>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEnginePage>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include "client/browser/PlayerPage.h"
#include "client/browser/Texternal.h"
#include "client/host/PluginCall.h"
#include "common/FileHelpers.h"
#include "common/PluginInterfaces.h"
#include "common/TextHelpers.h"
#include "engine/TPluginList.h"
#include "engine/TPluginManager.h"

namespace mirvanel {

namespace {

constexpr int kHeaderHeight = 22;

// The channel is on the page only while its main frame shows the player
// page, so no other page ever sees qt.webChannelTransport.
class FramePage : public QWebEnginePage {
public:
  explicit FramePage(QObject* parent) : QWebEnginePage(parent) {
    connect(this, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) { Gate(url); });
  }
  void SetChannel(QWebChannel* channel) { channel_ = channel; }

protected:
  // Gating on the navigation request attaches or clears the channel before the new document loads;
  // urlChanged catches URL changes that arrive without a request.
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    if (isMainFrame) Gate(url);
    // Every navigation is accepted; only the channel attachment changes.
    return true;
  }

private:
  void Gate(const QUrl& url) {
    QWebChannel* wanted = IsPlayerPage(url) ? channel_ : nullptr;
    if (webChannel() != wanted) setWebChannel(wanted);
  }
  QWebChannel* channel_ = nullptr;
};

std::string NameOf(IPreviewPlugin_V1* plugin) { return PluginText(plugin, &IBasePlugin::GetName, "GetName"); }

// An empty text from the plug-in is replaced by the given fallback.
QString TextOr(std::int32_t (IBasePlugin::*getter)(const char**) noexcept, IPreviewPlugin_V1* plugin,
               const char* fallback) {
  const std::string text = PluginText(plugin, getter, "a text getter");
  return QString::fromUtf8(text.empty() ? fallback : text.c_str());
}

}  // namespace

Tframewb::Tframewb(Hooks hooks, QWidget* parent) : QWidget(parent), hooks_(std::move(hooks)) {
  setObjectName("framewb");
  panel1_ = new QWidget(this);
  panel1_->setObjectName("Panel1");
  panel1_->setFixedHeight(kHeaderHeight);
  panel1_->setAutoFillBackground(true);
  QPalette tip = panel1_->palette();
  tip.setColor(QPalette::Window, palette().color(QPalette::ToolTipBase));
  tip.setColor(QPalette::WindowText, palette().color(QPalette::ToolTipText));
  panel1_->setPalette(tip);
  auto* row = new QHBoxLayout(panel1_);
  row->setContentsMargins(4, 0, 2, 0);
  row->setSpacing(4);
  image2_ = new QLabel(panel1_);
  image2_->setObjectName("Image2");
  image2_->setFixedSize(16, 16);
  image2_->setToolTip(QStringLiteral("닫기"));
  label1_ = new QLabel(panel1_);
  label1_->setObjectName("Label1");
  image1_ = new QToolButton(panel1_);
  image1_->setObjectName("Image1");
  image1_->setAutoRaise(true);
  image1_->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  image1_->setIconSize(QSize(12, 12));
  image1_->setCursor(Qt::PointingHandCursor);
  image1_->setToolTip(QStringLiteral("닫기"));
  connect(image1_, &QToolButton::clicked, this, &Tframewb::Image1Click);
  image3_ = new QLabel(panel1_);
  image3_->setObjectName("Image3");
  image3_->setPixmap(style()->standardIcon(QStyle::SP_MediaPlay).pixmap(16, 16));
  image3_->hide();
  row->addWidget(image2_);
  row->addWidget(label1_, 1);
  row->addWidget(image3_);
  row->addWidget(image1_);
  // Starts 100 pixels wide at x = -1000, outside its parent's visible area.
  resize(100, height());
  move(-1000, y());
}

Tframewb::~Tframewb() {
  // Undocking before anything else makes the plug-in let go of this window while the window still
  // exists.
  Undock();
  // The browser goes while this frame's members still exist: its last
  // signals reach lambdas that use them.
  hooks_ = {};
  delete wb1_;
}

int Tframewb::HeaderHeight() const { return panel1_->height(); }

IPreviewPlugin_V1* Tframewb::FindPreview(const std::string& name) const {
  if (name.empty()) return nullptr;
  TPluginManager* manager = hooks_.plugins ? hooks_.plugins() : nullptr;
  if (!manager) return nullptr;
  // The list is held as a shared_ptr snapshot for the whole loop. The first plug-in whose name
  // matches, ignoring case, wins.
  const std::shared_ptr<const TPluginList> list = manager->Plugins();
  if (!list) return nullptr;
  for (int i = 0; i < list->Count(); ++i) {
    ComPtr<IPreviewPlugin_V1> preview = list->GetPlugin(i).query<IPreviewPlugin_V1>();
    // The manager keeps the plug-in alive, so the bare pointer stays good.
    if (preview && LowerCase(NameOf(preview.get())) == LowerCase(name)) return preview.get();
  }
  return nullptr;
}

void Tframewb::DetachPreview(const std::string& name) {
  if (IPreviewPlugin_V1* plugin = FindPreview(name))
    CallPlugin<std::int32_t>(1, "SetParentWindow", plugin, &IPreviewPlugin_V1::SetParentWindow, nullptr);
}

void Tframewb::Undock() {
  // The name and kind are cleared after detaching, so a second Undock finds nothing and does
  // nothing.
  DetachPreview(dockedName_);
  dockedName_.clear();
  dockedKind_ = 0;
}

void Tframewb::SetHeader(const QString& caption, const QString& hint, const QPixmap& icon) {
  label1_->setText(caption);
  label1_->setToolTip(hint);
  image2_->setPixmap(icon);
}

void Tframewb::CreateBrowser() {
  wb1_ = new QWebEngineView(this);
  wb1_->setObjectName("wb1");
  auto* page = new FramePage(wb1_);
  // A child of the page, so it outlives the page's own teardown.
  channel_ = new QWebChannel(page);
  page->SetChannel(channel_);
  // The hook is looked up at call time, so the destructor's clearing of hooks_ turns late
  // media-end notices into no-ops.
  external_ = new Texternal(page, [this] {
    if (hooks_.mediaEnded) hooks_.mediaEnded();
  }, channel_);
  channel_->registerObject(QStringLiteral("external"), external_);
  // The script runs at each document creation in the main world, and it returns at once on any
  // page other than the player page.
  page->scripts().insert(Texternal::PageScript());
  QWebEngineSettings* settings = page->settings();
  // The player page is a local file that plays from the local seed server.
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
  settings->setAttribute(QWebEngineSettings::PlaybackRequiresUserGesture, false);
  // The player page links the files it cannot show; following such a link
  // saves the file into the download folder, as a browser would.
  connect(page->profile(), &QWebEngineProfile::downloadRequested, page, [this, page](QWebEngineDownloadRequest* d) {
    // The profile is shared, so downloads from other pages are left alone, and so is every
    // download when no folder hook is set.
    if (d->page() != page || !hooks_.downloadFolder) return;
    std::string unique;
    // fileName() strips any directory from the suggested name, and GetUniqueFileName then picks a
    // name that does not collide within the download folder.
    GetUniqueFileName(
        (hooks_.downloadFolder() + "/" + QFileInfo(d->downloadFileName()).fileName()).toStdString(), unique);
    const QFileInfo target(QString::fromStdString(unique));
    d->setDownloadDirectory(target.absolutePath());
    d->setDownloadFileName(target.fileName());
    d->accept();
  });
  wb1_->setPage(page);
  // A change to either action reports both states, so the window's back and forward commands stay
  // in step.
  for (QWebEnginePage::WebAction action : {QWebEnginePage::Back, QWebEnginePage::Forward})
    connect(page->action(action), &QAction::changed, this, [this, page] {
      if (hooks_.history)
        hooks_.history(page->action(QWebEnginePage::Back)->isEnabled(),
                       page->action(QWebEnginePage::Forward)->isEnabled());
    });
  // Placed below the header, with its height clamped at 0 when the frame is shorter than the
  // header.
  wb1_->setGeometry(0, HeaderHeight(), width(), std::max(0, height() - HeaderHeight()));
}

void Tframewb::ShowPreview(IPreviewPlugin_V1* plugin) {
  if (!plugin) {
    Undock();
    if (!wb1_) CreateBrowser();
    wb1_->show();
    SetHeader(QString::fromUtf8(kBrowserCaption), QString::fromUtf8(kBrowserCaption), image3_->pixmap());
    return;
  }
  if (wb1_) {
    // about:blank replaces whatever the hidden browser was showing, so it keeps nothing running
    // behind the plug-in window.
    wb1_->setUrl(QUrl(QStringLiteral("about:blank")));
    wb1_->hide();
  }
  const std::string name = NameOf(plugin);
  // Names are compared ignoring case, matching FindPreview. The header and the previous plug-in
  // change only when the name differs.
  const bool newName = LowerCase(name) != LowerCase(dockedName_);
  if (newName) {
    // The one docked before lets go first, or two windows would share the frame.
    DetachPreview(dockedName_);
    dockedName_ = name;
    dockedKind_ = 0;
    const QString title = TextOr(&IBasePlugin::GetTitle, plugin, "이름없음");
    const QString description = TextOr(&IBasePlugin::GetDescription, plugin, "설명없음");
    const QString version = TextOr(&IBasePlugin::GetFileVersion, plugin, "버젼정보없음");
    QPixmap icon = image3_->pixmap();
    // The plug-in icon is read as ARGB32 with a stride of width*4 and scaled to 16x16. Without a
    // usable icon, the header keeps image3_'s play icon.
    if (const TPluginIcon* pi = CallPlugin<const TPluginIcon*>(nullptr, "GetIcon", static_cast<IBasePlugin*>(plugin), &IBasePlugin::GetIcon); pi && pi->pixels && pi->width > 0 && pi->height > 0) {
      const QImage image(reinterpret_cast<const uchar*>(pi->pixels), pi->width, pi->height, pi->width * 4,
                         QImage::Format_ARGB32);
      icon = QPixmap::fromImage(image.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    SetHeader(QStringLiteral("%1 (%2)").arg(title, version), description, icon);
  }
  const int kind = CallPlugin<std::int32_t>(0, "GetPreviewKind", plugin, &IPreviewPlugin_V1::GetPreviewKind);
  // The plug-in is re-docked for a new plug-in or for the same one reporting a new kind. In that
  // second case it is first given a null parent, then this frame again; for example, kind 1
  // changing to 2 on the docked plug-in runs both SetParentWindow calls and SetBounds.
  if (newName || kind != dockedKind_) {
    dockedKind_ = kind;
    if (!newName) CallPlugin<std::int32_t>(1, "SetParentWindow", plugin, &IPreviewPlugin_V1::SetParentWindow, nullptr);
    CallPlugin<std::int32_t>(1, "SetParentWindow", plugin, &IPreviewPlugin_V1::SetParentWindow, this);
    DockBounds(plugin);
  }
}

void Tframewb::DockBounds(IPreviewPlugin_V1* plugin) {
  CallPlugin<std::int32_t>(1, "SetBounds", plugin, &IPreviewPlugin_V1::SetBounds, 0, HeaderHeight(), width(),
                           std::max(0, height() - HeaderHeight()));
}

void Tframewb::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The header always spans the full width at the fixed 22-pixel height.
  panel1_->setGeometry(0, 0, width(), kHeaderHeight);
  if (wb1_) wb1_->setGeometry(0, HeaderHeight(), width(), std::max(0, height() - HeaderHeight()));
  // The docked plug-in is found again by name and given the new area below the header.
  if (IPreviewPlugin_V1* plugin = FindPreview(dockedName_)) DockBounds(plugin);
}

void Tframewb::Image1Click() {
  // The closing hook receives the height before the frame hides.
  if (hooks_.closing) hooks_.closing(height());
  hide();
  if (wb1_) {
    // Deleting the view also deletes the page, the channel (the page's child) and Texternal (the
    // channel's child), so all three pointers are cleared together.
    delete wb1_;
    wb1_ = nullptr;
    channel_ = nullptr;
    external_ = nullptr;
    if (hooks_.history) hooks_.history(false, false);
  }
  // The plug-in is undocked only after the browser is gone.
  Undock();
}

void Tframewb::Navigate(const QUrl& url) {
  // With no browser yet, ShowPreview(nullptr) creates it and also undocks any plug-in.
  if (!wb1_) ShowPreview(nullptr);
  wb1_->setUrl(url);
}

void Tframewb::Back() {
  if (wb1_) wb1_->back();
}

void Tframewb::Forward() {
  if (wb1_) wb1_->forward();
}

}  // namespace mirvanel
