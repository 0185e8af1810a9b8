/*
 * The script window's main dialog. A script list sits above a splitter that holds the editor tabs
 * and the output pane, and a five-panel status bar is polled every 200 ms. The constructor builds
 * the controls, reads the host's settings and lays them out. The first show opens a tab and
 * reloads the list. Sizes the user drags are kept in members and written back through the host by
 * the destructor. A close is held back while a script runs or a tab is modified, and the question
 * is asked from the event loop.
 */
#include "plugin/javascript/window/Tfrmmain.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <Qsci/qsciscintilla.h>

#include <filesystem>

#include "common/PluginInterfaces.h"
#include "common/RecordText.h"
#include "platform/Folders.h"
#include "platform/qt/QtMessageTarget.h"
#include "platform/widgets/MessageBoxTitle.h"
#include "plugin/javascript/core/Tmyhttp.h"
#include "plugin/javascript/util/ScriptBalloon.h"
#include "plugin/javascript/util/ScriptService.h"
#include "ScriptProposals.h"
#include "Tframeedit.h"

namespace mirvanel::zentrava {

namespace {

constexpr int kMinListHeight = 30;
constexpr int kMinOutputSize = 30;
// This is the floor for jsmaxmemory. A smaller stored value is raised to it when read.
constexpr int kMinMemory = 40000;
const int kPanelWidths[5] = {400, 150, 70, 70, 70};  // the first stretches

}  // namespace

Tfrmmain::Tfrmmain(const ZentravaContext& context, QWidget* parent)
    : QDialog(parent), context_(context), proposals_(std::make_unique<ScriptProposals>()),
      http_(std::make_unique<Tmyhttp>()) {
  setObjectName("frmmain");
  setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
  proposals_->Load(QString::fromStdString(context_.ShippedScriptFolder() + "/propose.dat"));
  // Emptied at the end only when it could be made and is a real folder, so a
  // failure never turns the clean-up on some other folder.
  tempFolder_ = context_.TempFolder();
  std::error_code ec;
  // symlink_status makes a link at that path count as not made, so EmptyTempFolder leaves it
  // alone.
  madeTempFolder_ = ForceFolders(tempFolder_, 0700) &&
                    std::filesystem::is_directory(std::filesystem::symlink_status(tempFolder_, ec));
  BuildControls();
  BuildMenus();
  ReadSettings();
  LayOut();
  ScriptBalloon::SetTarget(context_.host, StatusBar1_);
}

Tfrmmain::~Tfrmmain() {
  // Stops list reading and any run before the balloon target is cleared and the settings are
  // written.
  StopListReading();
  if (run_) {
    target_->close();
    run_.reset();
    target_.reset();
  }
  ScriptBalloon::SetTarget(nullptr, nullptr);
  // An empty text is passed while the target is already cleared.
  ShowBalloon(QString());
  EmptyTempFolder();
  WriteSettings();
}

void Tfrmmain::BuildControls() {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  menuBar_ = new QMenuBar(this);
  layout->setMenuBar(menuBar_);

  ListView1_ = new QTreeWidget(this);
  ListView1_->setObjectName("ListView1");
  ListView1_->setRootIsDecorated(false);
  ListView1_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListView1_->setHeaderLabels({QString::fromUtf8("파일이름"), QString::fromUtf8("이름"), QString::fromUtf8("설명")});
  ListView1_->setColumnWidth(0, 160);
  ListView1_->setColumnWidth(1, 200);
  ListView1_->setMinimumHeight(kMinListHeight);
  ListView1_->setContextMenuPolicy(Qt::ActionsContextMenu);
  connect(ListView1_, &QTreeWidget::itemDoubleClicked, this, [this] { OpenSelected(); });
  connect(ListView1_, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateMenus(); });

  PageControl1_ = new QTabWidget(this);
  PageControl1_->setObjectName("PageControl1");
  PageControl1_->setMovable(true);
  PageControl1_->setDocumentMode(true);
  connect(PageControl1_->tabBar(), &QTabBar::tabBarDoubleClicked, this, [this] {
    // Double-clicking the tab bar closes the current tab only when another tab stays open.
    if (TabCount() > 1) CloseTab();
  });

  memo1_ = new QPlainTextEdit(this);
  memo1_->setObjectName("memo1");
  memo1_->setReadOnly(true);
  // The output pane drops its oldest lines past kMaxOutputLines, so long runs keep a bounded
  // memory use.
  memo1_->setMaximumBlockCount(kMaxOutputLines);
  memo1_->setMinimumSize(kMinOutputSize, kMinOutputSize);
  memo1_->setContextMenuPolicy(Qt::ActionsContextMenu);

  splitter2_ = new QSplitter(this);
  splitter2_->setObjectName("Splitter2");
  splitter2_->setHandleWidth(3);
  splitter2_->setChildrenCollapsible(false);
  splitter2_->addWidget(PageControl1_);
  splitter2_->addWidget(memo1_);
  splitter2_->setStretchFactor(0, 1);
  splitter2_->setStretchFactor(1, 0);

  splitter1_ = new QSplitter(Qt::Vertical, this);
  splitter1_->setObjectName("Splitter1");
  splitter1_->setHandleWidth(3);
  splitter1_->setChildrenCollapsible(false);
  splitter1_->addWidget(ListView1_);
  splitter1_->addWidget(splitter2_);
  splitter1_->setStretchFactor(0, 0);
  splitter1_->setStretchFactor(1, 1);
  layout->addWidget(splitter1_, 1);

  StatusBar1_ = new QStatusBar(this);
  StatusBar1_->setObjectName("StatusBar1");
  StatusBar1_->setSizeGripEnabled(false);
  for (int i = 0; i < 5; ++i) {
    panels_[i] = new QLabel(StatusBar1_);
    panels_[i]->setObjectName(QString("Panel%1").arg(i));
    // The first panel takes what is left, so the bar never widens the window.
    if (i > 0) panels_[i]->setMinimumWidth(kPanelWidths[i]);
    StatusBar1_->addWidget(panels_[i], i == 0 ? 1 : 0);
  }
  layout->addWidget(StatusBar1_);

  idle_ = new QTimer(this);
  // UpdateStatus polls the current frame every 200 ms, not in response to editor signals.
  idle_->setInterval(200);
  connect(idle_, &QTimer::timeout, this, &Tfrmmain::UpdateStatus);
  idle_->start();
}

void Tfrmmain::ReadSettings() {
  IPluginHost_V1* host = context_.host;
  auto readInt = [host](const char* key, int defaultValue) {
    // Without a host, every setting takes its default.
    return host ? host->ReadInteger(kSection, key, defaultValue) : defaultValue;
  };
  int left = readInt("frmmainleft", 50);
  int top = readInt("frmmaintop", 50);
  int width = readInt("frmmainwidth", 731);
  int height = readInt("frmmainheight", 539);
  maximized_ = readInt("frmmainmax", 0) == 1;
  // Stored sizes are clamped to their minimums. For example, a stored listviewheight of 10 becomes
  // 30.
  listviewheight_ = std::max(kMinListHeight, readInt("listviewheight", 155));
  listview1visible_ = readInt("listview1visible", 1) == 1;
  memo1display_ = readInt("memo1display", 0) == 1;
  syneditwidth_ = std::max(kMinOutputSize, readInt("syneditwidth", 150));
  warnlogin_ = readInt("warnlogin", 1) == 1;
  jsmaxmemory_ = std::max(kMinMemory, readInt("jsmaxmemory", 100000));
  showalert_ = readInt("showalert", 1) == 1;
  setGeometry(left, top, width, height);
  if (maximized_) setWindowState(windowState() | Qt::WindowMaximized);
}

void Tfrmmain::WriteSettings() {
  IPluginHost_V1* host = context_.host;
  if (!host) return;
  auto writeInt = [host](const char* key, int value) { host->WriteInteger(kSection, key, value); };
  // The geometry is skipped while maximized, so the normal size saved earlier survives for the
  // next unmaximized start.
  if (!maximized_) {
    QRect r = geometry();
    writeInt("frmmainleft", r.left());
    writeInt("frmmaintop", r.top());
    writeInt("frmmainwidth", r.width());
    writeInt("frmmainheight", r.height());
  }
  writeInt("frmmainmax", maximized_ ? 1 : 0);
  // The list height is saved only while the list shows, so the height from before hiding is kept.
  if (listview1visible_) writeInt("listviewheight", listviewheight_);
  writeInt("listview1visible", listview1visible_ ? 1 : 0);
  writeInt("memo1display", memo1display_ ? 1 : 0);
  writeInt("syneditwidth", syneditwidth_);
  writeInt("warnlogin", warnlogin_ ? 1 : 0);
  writeInt("jsmaxmemory", jsmaxmemory_);
  writeInt("showalert", showalert_ ? 1 : 0);
}

// The splitters keep the list's height and the output pane's size; the tabs
// take what is left.
void Tfrmmain::LayOut() {
  splitter2_->setOrientation(memo1display_ ? Qt::Vertical : Qt::Horizontal);
  ListView1_->setVisible(listview1visible_);
  int total2 = memo1display_ ? splitter2_->height() : splitter2_->width();
  // Both splitters give the kept size to their fixed pane and the remainder to the other, with at
  // least 1. For example, with a 600-wide splitter2 and syneditwidth_ 150, the sizes become {450,
  // 150}.
  splitter2_->setSizes({std::max(1, total2 - syneditwidth_), syneditwidth_});
  splitter1_->setSizes({listviewheight_, std::max(1, splitter1_->height() - listviewheight_)});
}

void Tfrmmain::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Only the first show does the rest, so the handlers are connected once and a single tab is
  // opened.
  if (shown_) return;
  shown_ = true;
  LayOut();
  connect(splitter1_, &QSplitter::splitterMoved, this, [this] {
    // A drag is recorded only while the list is visible, so a hidden list does not overwrite
    // listviewheight_.
    if (ListView1_->isVisible()) listviewheight_ = std::max(kMinListHeight, splitter1_->sizes().value(0));
  });
  connect(splitter2_, &QSplitter::splitterMoved, this,
          [this] { syneditwidth_ = std::max(kMinOutputSize, splitter2_->sizes().value(1)); });
  NewTab();
  if (warnlogin_ && context_.host) {
    const char* url = nullptr;
    context_.host->GetApiUrl(&url);
    // No API address, or only blanks, counts as not logged in, and the warning balloon is shown.
    if (!url || QString::fromUtf8(url).trimmed().isEmpty())
      ShowBalloon(QString::fromUtf8(
          "현재 로그인이 되어 있지 않습니다.\r\n일부 스트립트 함수는 작동되지 않을수 있습니다."));
  }
  Reload();
}

// A close that must ask is refused at once and asked about from the event
// loop: Qt may deliver one close request twice, and a question asked inside
// the close event would then be asked twice.
void Tfrmmain::closeEvent(QCloseEvent* event) {
  bool modified = false;
  // Every tab is checked for changes, not only the current one.
  for (int i = 0; i < TabCount(); ++i) modified = modified || Frame(i)->IsModified();
  if (closeConfirmed_ || (!Running() && !modified)) {
    // Records whether the window was maximized at close, for WriteSettings in the destructor.
    maximized_ = isMaximized();
    event->accept();
    done(QDialog::Rejected);
    return;
  }
  event->ignore();
  // A question already queued is not queued again.
  if (closeQueryPending_) return;
  closeQueryPending_ = true;
  QTimer::singleShot(0, this, [this] {
    closeQueryPending_ = false;
    // Running and the user's answer are checked when the queued call runs, not when the close was
    // requested.
    if (Running()) {
      ErrorBox(QString::fromUtf8("스트립트가 실행중입니다.. 먼저 중지하여 주세요."));
      return;
    }
    if (!AskYesNo(QString::fromUtf8("내용이 변경된 것이 있습니다. 그냥 종료 하시겠습니까?"), DefaultAnswer::Yes)) return;
    closeConfirmed_ = true;
    close();
  });
}

void Tfrmmain::keyPressEvent(QKeyEvent* event) {
  // Escape closes through the close question, never around it.
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  // Return and Enter are swallowed, so they never reach QDialog, which would press a default
  // button or accept the dialog.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
  QDialog::keyPressEvent(event);
}


void Tfrmmain::UpdateStatus() {
  Tframeedit* frame = CurrentFrame();
  if (!frame) return;
  int line = frame->CaretLine(), column = frame->CaretColumn();
  panels_[2]->setText(line > 0 && column > 0 ? QString::asprintf(" %6d:%3d ", line, column) : QString());
  if (frame->IsModified()) {
    panels_[3]->setText(QString::fromUtf8("수정됨"));
    // A modification clears panel 1's text.
    panels_[1]->clear();
  } else {
    panels_[3]->clear();
  }
  panels_[4]->setText(QString::fromUtf8(frame->SynEdit1()->overwriteMode() ? "겹쳐쓰기" : "삽입"));
}

void Tfrmmain::AddLine(int type, const QString& text) {
  QTextCharFormat format;
  // Type 1 is written red, type 2 green, and any other type black.
  format.setForeground(type == 1 ? QColor(255, 0, 0) : type == 2 ? QColor(0, 0x80, 0) : QColor(0, 0, 0));
  QTextCursor cursor(memo1_->document());
  cursor.movePosition(QTextCursor::End);
  // A new block starts only after existing text, so the first line does not begin with an empty
  // one.
  if (!memo1_->document()->isEmpty()) cursor.insertBlock();
  cursor.insertText(text, format);
  // Scrolled once per turn of the event loop, not once per line of a burst.
  if (scrollPending_) return;
  scrollPending_ = true;
  QTimer::singleShot(0, this, [this] {
    scrollPending_ = false;
    memo1_->verticalScrollBar()->setValue(memo1_->verticalScrollBar()->maximum());
  });
}

bool Tfrmmain::AskYesNo(const QString& text, DefaultAnswer defaultAnswer) {
  return mirvanel::AskYesNo(this, windowTitle(), text, defaultAnswer);
}

void Tfrmmain::ErrorBox(const QString& text) { ShowMessageBox(this, QMessageBox::Critical, windowTitle(), text); }

// At the tab set, through the host's balloon service, on this thread.
void Tfrmmain::ShowBalloon(const QString& text) {
  IPluginHost_V1* host = context_.host;
  if (!host) return;
  void* object = nullptr;
  // The balloon service is optional. Without it, or when the query fails, nothing is shown.
  if (host->QueryInterface(IballoonPlugin_V1::IID, &object) != 0 || !object) return;
  auto* balloon = static_cast<IballoonPlugin_V1*>(object);
  balloon->SetTimeout(3000);
  balloon->SetTitle("알림");
  balloon->ShowAtControl(text.toUtf8().constData(), PageControl1_, kBalloonWarning);
  // Release pairs with the reference the QueryInterface call handed out.
  balloon->Release();
}

// Regular files only: links are removed, never followed.
void Tfrmmain::EmptyTempFolder() {
  if (!madeTempFolder_) return;
  std::error_code ec;
  // A missing or unreadable folder sets ec and ends the loop without a throw. A failed remove is
  // ignored through e.
  for (const auto& entry : std::filesystem::directory_iterator(tempFolder_, ec)) {
    std::error_code e;
    auto status = entry.symlink_status(e);
    // Folders and other special entries stay, and only their names would be unlinked if they were
    // links.
    if (std::filesystem::is_regular_file(status) || std::filesystem::is_symlink(status))
      std::filesystem::remove(entry.path(), e);
  }
}

}  // namespace mirvanel::zentrava
