/*
 * Main window start-up: settings are loaded before any widget so saved size, position and folders
 * apply; then commands, layout, plugin host, tray and transfer view are built, and the slower
 * start-up steps are deferred to a single-shot timer that fires once the event loop runs. A 500 ms
 * timer is also created, without being started.
 */
#include "client/main/Tfrmmain.h"

#include <cstdio>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "engine/DebugLog.h"
#include "engine/TPluginManager.h"
#include "engine/TSimpleConfig.h"
#include "engine/TTCPHttpDaemon.h"
#include "engine/Ttransbase.h"
#include "engine/Tupdate.h"
#include "engine/Ttistory.h"
#include "platform/Folders.h"
#include "platform/ModuleVersion.h"
#include "platform/SeedAssociation.h"
#include "platform/qt/QtMessageTarget.h"
#include "client/dialogs/Tfrmtrans.h"
#include "client/host/TPluginHost.h"
#include "client/login/BackgroundCall.h"
#include "client/main/MainFiles.h"
#include "client/main/SeedLoader.h"
#include "client/widgets/BringForward.h"
#include "client/widgets/Tadvlistview2.h"
#include "client/transfer/NoticeSound.h"
#include "client/widgets/TTrayIcon.h"
#include "client/widgets/Tballoon.h"
#include "client/widgets/WindowManagerAnswer.h"

namespace mirvanel {

namespace {
constexpr const char* kCaptionName = "미르바넬(mirvanel)::태터툴즈,티스토리 블로그 웹하드";
constexpr int kInfoBarHeight = 28;
}  // namespace

Tfrmmain::Tfrmmain(QWidget* parent, std::unique_ptr<TrayIconBackend> trayBackend)
    : QMainWindow(parent), settings_(TSimpleConfig::Instance()), configPath_(TSimpleConfig::DefaultFileName()) {
  setObjectName("frmmain");
  // The debug log of the previous run.
  std::remove(DebugLogPath().c_str());
  setWindowTitle(QString::asprintf("%s(Power by BlogAPI) - %s", kCaptionName,
                                   GetFileVersion(ProgramFolder() + "/mirvanel").c_str()));
  // Probed before Load, which cannot tell a file that exists but is unreadable from a missing one.
  configUnreadable_ = !FileReadableOrMissing(configPath_);
  settings_.Load(configPath_);
  // Moved before the window exists, the position is the frame's: the title
  // bar lands where it was, on screen at the first start's (10, 10).
  resize(settings_.window_width, settings_.window_height);
  move(settings_.window_left, settings_.window_top);
  if (settings_.window_max) setWindowState(windowState() | Qt::WindowMaximized);
  // An empty download folder falls back to DownloadFolder(); ForceFolders then gets whichever is
  // set.
  if (settings_.userdownfolder.get().empty()) settings_.userdownfolder.set(DownloadFolder());
  ForceFolders(settings_.userdownfolder.get());

  tistory_ = std::make_unique<Ttistory>();
  target_ = QtMessageTarget::create(
      [this](unsigned message, WParam wParam, LParam lParam) { return HandleMessage(message, wParam, lParam); });

  BuildCommands();
  BuildLayout();
  InstallApplicationHandlers();
  plugins_ = std::make_unique<TPluginManager>();
  CreatePluginHost();
  // Counts pmfiles_'s actions as they stand once the plugin host exists.
  fixedItemCount_ = static_cast<int>(pmfiles_->actions().size());
  if (settings_.c_shellvisible) ShowFolderFrame(true);
  // When recent.dat exists but cannot be read, recent_ stays empty and recentUnreadable_ is set.
  recentUnreadable_ = !LoadLines(DataFolder() + "/recent.dat", recent_);
  CreateTrayAndBalloon(std::move(trayBackend));
  DockTransferView();

  // Started here, it fires 100 ms later through the event loop, so LoadTimerTimer's steps come
  // after construction ends.
  loadtimer_ = new QTimer(this);
  loadtimer_->setObjectName("loadtimer");
  loadtimer_->setSingleShot(true);
  loadtimer_->setInterval(100);
  connect(loadtimer_, &QTimer::timeout, this, &Tfrmmain::LoadTimerTimer);
  loadtimer_->start();
  timer1_ = new QTimer(this);
  timer1_->setObjectName("Timer1");
  timer1_->setInterval(500);
  connect(timer1_, &QTimer::timeout, this, &Tfrmmain::Timer1Timer);
  progress_ = new Tfrmtrans(this);
  progress_->setObjectName("frmtrans");
  progress_->SetOnClose([this] { ShowJobDialog(false); });
  jobDialogAnswer_ = new WindowManagerAnswer(progress_, kWindowManagerAnswerBoundMs);
}

Tfrmmain::~Tfrmmain() { ReleaseEverything(); }

std::shared_ptr<MessageTarget> Tfrmmain::Target() const { return target_; }

QAction* Tfrmmain::Command(const QString& objectName) const {
  auto it = commands_.find(objectName);
  return it == commands_.end() ? nullptr : it->second;
}

void Tfrmmain::BuildLayout() {
  folders_ = new QTreeWidget;
  folders_->setObjectName("folders");
  folders_->setHeaderHidden(true);
  folders_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(folders_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) {
            // The clicked node becomes current first so the menu acts on it; a click on empty
            // space keeps the current node and still shows the menu.
            if (QTreeWidgetItem* node = folders_->itemAt(at)) folders_->setCurrentItem(node);  // right click selects
            pmfolders_->popup(folders_->viewport()->mapToGlobal(at));
          });

  infoBar_ = new QWidget;
  infoBar_->setObjectName("infobar");
  infoBar_->setFixedHeight(kInfoBarHeight);
  infoBar_->setAutoFillBackground(true);
  QPalette barPalette = infoBar_->palette();
  // The bar takes the window palette's tooltip background as its fill.
  barPalette.setColor(QPalette::Window, palette().color(QPalette::ToolTipBase));
  infoBar_->setPalette(barPalette);
  auto* barLayout = new QHBoxLayout(infoBar_);
  barLayout->setContentsMargins(6, 0, 6, 0);
  infoLabel_ = new QLabel;
  infoLabel_->setObjectName("infolabel");
  // Any activation of the link runs Label1Click; its href is not examined.
  cancelPreview_ = new QLabel(QStringLiteral("<a href=\"cancel\">미리보기 취소</a>"));
  cancelPreview_->setObjectName("cancelpreview");
  cancelPreview_->hide();
  connect(cancelPreview_, &QLabel::linkActivated, this, &Tfrmmain::Label1Click);
  barLayout->addWidget(infoLabel_, 1);
  barLayout->addWidget(cancelPreview_);

  BuildFileList();

  auto* listPanel = new QWidget;
  auto* listLayout = new QVBoxLayout(listPanel);
  listLayout->setContentsMargins(0, 0, 0, 0);
  listLayout->setSpacing(0);
  listLayout->addWidget(infoBar_);
  listLayout->addWidget(files_);

  rightSplitter_ = new QSplitter(Qt::Vertical);
  rightSplitter_->setObjectName("rightsplitter");
  rightSplitter_->addWidget(listPanel);
  treeSplitter_ = new QSplitter(Qt::Horizontal);
  treeSplitter_->setObjectName("treesplitter");
  treeSplitter_->addWidget(folders_);
  treeSplitter_->addWidget(rightSplitter_);
  treeSplitter_->setStretchFactor(1, 1);
  // The tree gets its saved width and the right pane the rest of the current width, at least 1
  // pixel: width 800 with folders_width 200 gives 200 and 600. Stretch factor 1 sends later growth
  // to the right pane.
  treeSplitter_->setSizes({int(settings_.folders_width), std::max(1, width() - int(settings_.folders_width))});
  panelSplitter_ = new QSplitter(Qt::Vertical);
  panelSplitter_->setObjectName("panelsplitter");
  panelSplitter_->addWidget(treeSplitter_);
  mainSplitter_ = new QSplitter(Qt::Vertical);
  mainSplitter_->setObjectName("mainsplitter");
  mainSplitter_->addWidget(panelSplitter_);
  setCentralWidget(mainSplitter_);

  setContextMenuPolicy(Qt::CustomContextMenu);
  // Right clicks that no child widget takes open the plugin menu at the click.
  connect(this, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { pmplugin_->popup(mapToGlobal(at)); });
}

void Tfrmmain::CreateTrayAndBalloon(std::unique_ptr<TrayIconBackend> trayBackend) {
  tray_ = new TTrayIcon(this, std::move(trayBackend));
  tray_->setObjectName("TrayIcon1");
  connect(tray_, &TTrayIcon::OnBalloonHintClick, this, &Tfrmmain::RestoreFromTray);
  tray_->SetHint(windowTitle());
  tray_->SetVisible(true);
  // Made on the tray icon; ShowInfoBalloon does nothing without it.
  balloon_ = Tballoon::Create(tray_);
}

void Tfrmmain::RestoreFromTray() { BringForward(this); }

// True only for a visible tray icon whose backend reports itself available.
bool Tfrmmain::HasTray() const { return tray_ && tray_->Visible() && tray_->Backend()->IsAvailable(); }

void Tfrmmain::ShowInfoBalloon(const QString& text, int icon) {
  if (!balloon_) return;
  balloon_->SetTimeout(10000);
  // Anchored at the info bar for 10 s; icon is narrowed to one byte.
  balloon_->ShowAtControl(text.toUtf8().constData(), infoBar_, static_cast<std::uint8_t>(icon));
}

void Tfrmmain::RegisterSeedExtensionOnce() {
  const std::string program = ProgramFolder() + "/mirvanel";
  // Registers only when the check says the program is not registered yet.
  if (!IsSeedExtensionRegistered(program)) RegisterSeedExtension(program);
}

void Tfrmmain::LoadTimerTimer() {
  loadtimer_->stop();
  StartUpdateCheck();
  if (settings_.c_backup_autodelete) CleanBackupFolder();
  RegisterSeedExtensionOnce();
  OpenSeedArgument(firstArgument_);
  BuildMimeTableOnce();
  if (settings_.c_serverautostart) StartSeedServer();
  // Defaults the folder frame's last folder to the program folder before OpenFolderFrameFolder,
  // which runs only when the frame exists.
  if (settings_.c_lastshellfolder.get().empty()) settings_.c_lastshellfolder.set(ProgramFolder());
  if (framefolder_) OpenFolderFrameFolder();
  LoadPlugins();
}

}  // namespace mirvanel
