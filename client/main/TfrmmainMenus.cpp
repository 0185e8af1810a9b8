// The menu bar, the toolbar, the pop-up menus and the command table: every
// command by its control name with its caption and shortcut.
#include <QAction>
#include <QActionGroup>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

#include "client/dialogs/MessageBoxes.h"
#include "client/main/OutsidePages.h"
#include "client/main/Tfrmmain.h"
#include "client/widgets/DesktopOpener.h"
#include "client/widgets/Tadvlistview2.h"
#include "engine/TSimpleConfig.h"
#include "platform/Folders.h"
#include "platform/qt/DesktopHandler.h"

namespace mirvanel {

// Creates the action, registers it under its control name for Command(), and adds it to the window
// so its shortcut works without the menu being open. A null handler leaves the action unconnected,
// and a null menu keeps it out of every menu. Reusing a name overwrites the table entry, so
// Command() then finds only the newer action.
QAction* Tfrmmain::AddCommand(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut,
                              void (Tfrmmain::*handler)()) {
  auto* action = new QAction(caption, this);
  action->setObjectName(name);
  action->setShortcut(shortcut);
  addAction(action);  // shortcuts work wherever the focus is in the window
  if (handler) connect(action, &QAction::triggered, this, handler);
  if (menu) menu->addAction(action);
  commands_[QString::fromLatin1(name)] = action;
  return action;
}


// A key with no address from OutsidePageUrl opens nothing.
void Tfrmmain::OpenOutsidePage(const char* key) {
  if (const char* url = OutsidePageUrl(key)) DesktopOpener::Open(this, QString::fromUtf8(url));
}

// Builds every command before any use of Command(), which finds actions only by the names
// registered here. Several lookups further down, such as the icon loop and the menu refresh
// lambdas, use the returned pointer directly, so each name they use must already be added by then.
void Tfrmmain::BuildCommands() {
  using K = QKeySequence;
  QMenu* program = menuBar()->addMenu(QStringLiteral("프로그램(&P)"));
  program->setObjectName("TBSubmenuItem1");
  AddCommand(program, "TBItem3", QStringLiteral("로그인(F1)"), K(Qt::Key_F1), &Tfrmmain::TBItem3Click);
  // Refresh, up and fetch-list start disabled; other code has to enable them.
  AddCommand(program, "TBItem1", QStringLiteral("새로고침"), K(), &Tfrmmain::TBItem1Click)->setEnabled(false);
  AddCommand(program, "TBItem9", QStringLiteral("위로"), K(), &Tfrmmain::TBItem9Click)->setEnabled(false);
  AddCommand(program, "TBItem32", QStringLiteral("파일 업로드"), K(), &Tfrmmain::TBItem32Click);
  AddCommand(program, "TBItem4", QStringLiteral("파일목록 가져오기"), K(), &Tfrmmain::TBItem4Click)->setEnabled(false);
  AddCommand(program, "TBItem26", QStringLiteral("검색하기"), K(Qt::CTRL | Qt::Key_F), &Tfrmmain::TBItem26Click);
  program->addSeparator();
  AddCommand(program, "TBItem8", QStringLiteral("프로그램 설정"), K(Qt::CTRL | Qt::SHIFT | Qt::Key_O),
             &Tfrmmain::TBItem8Click);
  AddCommand(program, "TBItem6", QStringLiteral("DB백업파일 정리"), K(), &Tfrmmain::TBItem6Click);
  AddCommand(program, "TBItem11", QStringLiteral("마지막 받은폴더 열기"), K(Qt::CTRL | Qt::Key_O),
             &Tfrmmain::TBItem11Click);
  AddCommand(program, "TBItem25", QStringLiteral("포터블(USB..)로 사용"), K(), &Tfrmmain::TBItem25Click);
  AddCommand(program, "TBItem33", QStringLiteral("블로그 내부 저장소"), K(), &Tfrmmain::TBItem33Click);
  program->addSeparator();
  AddCommand(program, "TBItem30", QStringLiteral("종료"), K(Qt::ALT | Qt::Key_F4), &Tfrmmain::TBItem30Click);

  QMenu* seeds = menuBar()->addMenu(QStringLiteral("알맹이 파일(&R)"));
  seeds->setObjectName("TBSubmenuItem2");
  AddCommand(seeds, "TBItem13", QStringLiteral("알맹이는 무엇인가?"), K(), &Tfrmmain::TBItem13Click);
  seeds->addSeparator();
  AddCommand(seeds, "TBItem12", QStringLiteral("알맹이파일 불러오기"), K(Qt::Key_F4), &Tfrmmain::TBItem12Click);
  AddCommand(seeds, "TBItem18", QStringLiteral("알맹이파일 웹주소에서 불러오기"), K(Qt::CTRL | Qt::Key_W),
             &Tfrmmain::TBItem18Click);
  AddCommand(seeds, "TBItem19", QStringLiteral("마지막 불러온 알맹이 열기"), K(Qt::Key_F3), &Tfrmmain::TBItem19Click);
  QMenu* recent = seeds->addMenu(QStringLiteral("최근 불러온 리스트"));
  recent->setObjectName("TBSubmenuItem5");
  // The recent list is filled by TBSubmenuItem5Popup each time the menu opens, not once here.
  connect(recent, &QMenu::aboutToShow, this, [this, recent] { TBSubmenuItem5Popup(recent); });
  seeds->addSeparator();
  AddCommand(seeds, "TBItem20", QStringLiteral("알맹이파일 데모"), K(), &Tfrmmain::TBItem20Click);
  // Checked each time the menu opens, so TBItem19 is enabled only while a last seed file is
  // recorded.
  connect(seeds, &QMenu::aboutToShow, this,
          [this] { Command("TBItem19")->setEnabled(!settings_.c_lastseedfile.get().empty()); });

  QMenu* server = menuBar()->addMenu(QStringLiteral("알맹이서버(&S)"));
  server->setObjectName("TBSubmenuItem3");
  AddCommand(server, "TBItem15", QStringLiteral("알맹이서버는 무엇인가?"), K(), &Tfrmmain::TBItem15Click);
  AddCommand(server, "TBItem17", QStringLiteral("알맹이서버 시작"), K(), &Tfrmmain::TBItem17Click);
  AddCommand(server, "TBItem16", QStringLiteral("알맹이서버 정지"), K(), &Tfrmmain::TBItem16Click);
  // Start and stop are set from SeedServerRunning() each time the menu opens. A server that ended
  // by itself therefore shows start as available again.
  connect(server, &QMenu::aboutToShow, this, [this] {
    Command("TBItem17")->setEnabled(!SeedServerRunning());
    Command("TBItem16")->setEnabled(SeedServerRunning());
  });

  QMenu* sites = menuBar()->addMenu(QStringLiteral("유용한 사이트(&G)"));
  sites->setObjectName("TBSubmenuItem6");
  AddCommand(sites, "TBItem29", QStringLiteral("전세계 당나귀 파일 검색"), K(), &Tfrmmain::TBItem29Click);
  AddCommand(sites, "TBItem28", QStringLiteral("UCC,동영상 검색"), K(), &Tfrmmain::TBItem28Click);
  AddCommand(sites, "TBItem27", QStringLiteral("음악 가사 검색"), K(), &Tfrmmain::TBItem27Click);
  sites->addSeparator();
  AddCommand(sites, "TBItem14", QStringLiteral("태터툴즈 바로가기"), K(), &Tfrmmain::TBItem14Click);
  AddCommand(sites, "TBItem2", QStringLiteral("티스토리 가입페이지 가기"), K(), &Tfrmmain::TBItem2Click);

  QMenu* help = menuBar()->addMenu(QStringLiteral("도움말(&H)"));
  help->setObjectName("TBSubmenuItem7");
  AddCommand(help, "TBItem7", QStringLiteral("미르바넬 홈페이지"), K(), &Tfrmmain::TBItem7Click);
  AddCommand(help, "TBItem34", QStringLiteral("프로그램 FAQ"), K(), &Tfrmmain::TBItem34Click);
  help->addSeparator();
  AddCommand(help, "TBItem31", QStringLiteral("미르바넬 정보"), K(), &Tfrmmain::TBItem31Click);

  // The toolbar: image-and-text buttons.
  toolbar_ = addToolBar(QStringLiteral("도구모음"));
  // The object name lets the toolbar be found by name like the other controls.
  toolbar_->setObjectName("TBToolbar1");
  toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  toolbar_->setMovable(false);
  // Pictures from the desktop's style; the program ships none of its own.
  const std::pair<const char*, QStyle::StandardPixmap> kIcons[] = {
      {"TBItem3", QStyle::SP_DialogOkButton}, {"TBItem10", QStyle::SP_ArrowBack},
      {"TBItem5", QStyle::SP_ArrowForward},   {"TBItem1", QStyle::SP_BrowserReload},
      {"TBItem9", QStyle::SP_FileDialogToParent}, {"TBItem32", QStyle::SP_ArrowUp},
      {"TBItem4", QStyle::SP_FileDialogDetailedView}};
  // Login goes first and on its own, before the separator.
  toolbar_->addAction(Command("TBItem3"));
  toolbar_->addSeparator();
  // Back and forward live only on the toolbar and in the command table, with no menu. They must be
  // added before the icon loop below, because kIcons names them and that loop calls setIcon on
  // whatever Command() returns.
  AddCommand(nullptr, "TBItem10", QStringLiteral("뒤로"), K(), &Tfrmmain::TBItem10Click)->setEnabled(false);
  AddCommand(nullptr, "TBItem5", QStringLiteral("앞으로"), K(), &Tfrmmain::TBItem5Click)->setEnabled(false);
  // Gives every kIcons entry a standard icon from the current style. The menu items listed there
  // show the same icon, since it is the same action.
  for (const auto& [name, pixmap] : kIcons) Command(name)->setIcon(style()->standardIcon(pixmap));
  toolbar_->addAction(Command("TBItem10"));
  toolbar_->addAction(Command("TBItem5"));
  toolbar_->addAction(Command("TBItem1"));
  toolbar_->addAction(Command("TBItem9"));
  auto* view = new QMenu(this);
  view->setObjectName("TBSubmenuItem8");
  // The group makes the four view styles mutually exclusive when clicked. Their check marks are
  // still reset from settings each time the menu opens.
  auto* styles = new QActionGroup(this);
  const std::pair<const char*, const char*> kStyles[] = {
      {"TBItem24", "큰 아이콘"}, {"TBItem23", "작은 아이콘"}, {"TBItem22", "리스트"}, {"TBItem21", "리포트"}};
  int tag = 0;
  for (const auto& [name, caption] : kStyles) {
    // All four share ViewStyleClick, which tells them apart only by the tag in data(). The tags
    // are 0 to 3 in table order, from large icons to report.
    QAction* a = AddCommand(view, name, QString::fromUtf8(caption), K(), &Tfrmmain::ViewStyleClick);
    a->setData(tag++);
    a->setCheckable(true);
    styles->addAction(a);
  }
  // Marks the action whose tag equals settings_.filesviewstyle, so the menu follows the setting
  // even when the style was changed elsewhere.
  connect(view, &QMenu::aboutToShow, this, [this] {
    for (const char* name : {"TBItem24", "TBItem23", "TBItem22", "TBItem21"})
      Command(name)->setChecked(Command(name)->data().toInt() == settings_.filesviewstyle);
  });
  // A tool button with an instant pop-up, because a plain toolbar action cannot carry the view
  // menu. Its icon size is copied from the toolbar so it matches the other buttons.
  auto* viewButton = new QToolButton;
  viewButton->setObjectName("TBSubmenuItem8Button");
  viewButton->setText(QStringLiteral("보기"));
  viewButton->setIcon(style()->standardIcon(QStyle::SP_FileDialogListView));
  viewButton->setMenu(view);
  viewButton->setPopupMode(QToolButton::InstantPopup);
  viewButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  viewButton->setIconSize(toolbar_->iconSize());
  toolbar_->addWidget(viewButton);
  toolbar_->addSeparator();
  toolbar_->addAction(Command("TBItem32"));
  toolbar_->addAction(Command("TBItem4"));
  toolbar_->addSeparator();

  // Pop-up menus. pmfiles: the items both list kinds share, the stored-file
  // group (up to N27), then the seed group (from N28, tag 99); its plug-in
  // items follow them.
  pmfiles_ = new QMenu(this);
  pmfiles_->setObjectName("pmfiles");
  // Return on the whole window previews the one selected file; PreviewSelected ignores zero or
  // several selected rows.
  AddCommand(pmfiles_, "N1", QStringLiteral("파일 바로보기"), K(Qt::Key_Return), &Tfrmmain::PreviewSelected);
  AddCommand(pmfiles_, "N30", QStringLiteral("모두선택"), K(Qt::CTRL | Qt::Key_A), &Tfrmmain::N30Click);
  QMenu* sortMenu = pmfiles_->addMenu(QStringLiteral("아이콘 정렬 순서"));
  sortMenu->setObjectName("N10Menu");
  sortMenu->menuAction()->setObjectName("N10");
  // The submenu's own action is registered by hand, because AddCommand always creates a new
  // action.
  commands_[QStringLiteral("N10")] = sortMenu->menuAction();
  const std::pair<const char*, const char*> kSorts[] = {
      {"N19", "파일이름"}, {"N20", "크기"}, {"N21", "날짜"}, {"N22", "형식(확장자)"}};
  int sortTag = 0;
  for (const auto& [name, caption] : kSorts) {
    // All four sort items share N19Click and differ only by their tags, 0 to 3 in table order.
    // They are not in an action group, so their check marks come only from the refresh when the
    // menu opens.
    QAction* a = AddCommand(sortMenu, name, QString::fromUtf8(caption), K(), &Tfrmmain::N19Click);
    a->setData(sortTag++);
    a->setCheckable(true);
  }
  // Checks the item whose tag equals settings_.c_SortColumn.
  connect(sortMenu, &QMenu::aboutToShow, this, [this] {
    for (const char* name : {"N19", "N20", "N21", "N22"})
      Command(name)->setChecked(Command(name)->data().toInt() == settings_.c_SortColumn);
  });
  pmfiles_->addSeparator();
  AddCommand(pmfiles_, "N2", QStringLiteral("다운로드"), K(Qt::CTRL | Qt::Key_D), &Tfrmmain::N2Click);
  AddCommand(pmfiles_, "N24", QStringLiteral("선택한 폴더에 다운로드"), K(Qt::ALT | Qt::Key_D), &Tfrmmain::N24Click);
  AddCommand(pmfiles_, "N6", QStringLiteral("알맹이 파일로 저장"), K(Qt::CTRL | Qt::Key_R), &Tfrmmain::N6Click);
  pmfiles_->addSeparator();
  // Same handler as the toolbar's upload command, reached from the pop-up menu with its own
  // shortcut.
  AddCommand(pmfiles_, "N4", QStringLiteral("이 폴더에 파일 업로드 하기"), K(Qt::CTRL | Qt::Key_U),
             &Tfrmmain::TBItem32Click);
  AddCommand(pmfiles_, "N36", QStringLiteral("업로드 리스트파일 불러오기"), K(), &Tfrmmain::N36Click);
  pmfiles_->addSeparator();
  AddCommand(pmfiles_, "N3", QStringLiteral("삭제하기"), K(Qt::Key_Delete), &Tfrmmain::N3Click);
  AddCommand(pmfiles_, "N12", QStringLiteral("로컬목록에서만 삭제"), K(), &Tfrmmain::N12Click);
  AddCommand(pmfiles_, "N11", QStringLiteral("이름바꾸기"), K(Qt::Key_F2), &Tfrmmain::N11Click);
  AddCommand(pmfiles_, "N35", QStringLiteral("이 파일의 블로그 포스트 보기"), K(), &Tfrmmain::N35Click);
  pmfiles_->addSeparator();
  // Shares its handler with the toolbar's up command.
  AddCommand(pmfiles_, "N13", QStringLiteral("위로이동"), K(Qt::Key_Backspace), &Tfrmmain::TBItem9Click);
  // N15 and N37 both call N15Click, which flips c_music_repeat on each trigger.
  QAction* repeat = AddCommand(pmfiles_, "N15", QStringLiteral("음악 순차적으로 반복"), K(), &Tfrmmain::N15Click);
  repeat->setCheckable(true);
  AddCommand(pmfiles_, "N27", QStringLiteral("내컴퓨터 탐색 폴더 보기"), K(), &Tfrmmain::N27Click);
  QAction* seedDownload = AddCommand(pmfiles_, "N28", QStringLiteral("다운로드"), K(), &Tfrmmain::N28Click);
  // Data 99 is the tag the comment above names for the start of the seed group; the seed items
  // after it carry no tag.
  seedDownload->setData(99);
  AddCommand(pmfiles_, "N29", QStringLiteral("선택한 폴더에 다운로드"), K(), &Tfrmmain::N29Click);
  AddCommand(pmfiles_, "N34", QStringLiteral("이 알맹이의 정보는?"), K(), &Tfrmmain::N34Click);
  QAction* seedRepeat = AddCommand(pmfiles_, "N37", QStringLiteral("음악 순차적으로 반복"), K(), &Tfrmmain::N15Click);
  seedRepeat->setCheckable(true);

  pmfolders_ = new QMenu(this);
  pmfolders_->setObjectName("pmfolders");
  AddCommand(pmfolders_, "N7", QStringLiteral("카테고리(폴더) 만들기"), K(Qt::Key_F4), &Tfrmmain::N7Click);
  AddCommand(pmfolders_, "N14", QStringLiteral("폴더 이름 바꾸기"), K(Qt::Key_F2), &Tfrmmain::N14Click);
  // Up and down share N23Click and are told apart by their data: 0 for up, 1 for down.
  AddCommand(pmfolders_, "N23", QStringLiteral("이 폴더 위로 이동"), K(Qt::ALT | Qt::Key_Up), &Tfrmmain::N23Click)
      ->setData(0);
  AddCommand(pmfolders_, "N25", QStringLiteral("이 폴더 아래로 이동"), K(Qt::ALT | Qt::Key_Down), &Tfrmmain::N23Click)
      ->setData(1);
  pmfolders_->addSeparator();
  AddCommand(pmfolders_, "N8", QStringLiteral("폴더 삭제..."), K(Qt::Key_Delete), &Tfrmmain::N8Click);
  pmfolders_->addSeparator();
  AddCommand(pmfolders_, "N18", QStringLiteral("블로그 웹사이트 방문"), K(), &Tfrmmain::N18Click);
  pmplugin_ = new QMenu(this);
  pmplugin_->setObjectName("pmplugin");
  // A disabled placeholder with no handler.
  AddCommand(pmplugin_, "N17", QStringLiteral("사용 가능한 메뉴가 없습니다."), K(), nullptr)->setEnabled(false);
  auto* pluginButton = new QToolButton;
  pluginButton->setObjectName("TBSubmenuItem4");
  pluginButton->setText(QStringLiteral("플러그인"));
  pluginButton->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  pluginButton->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  pluginButton->setIconSize(toolbar_->iconSize());
  // The button only calls TBSubmenuItem4Click; no menu is attached to it here.
  connect(pluginButton, &QToolButton::clicked, this, &Tfrmmain::TBSubmenuItem4Click);
  toolbar_->addWidget(pluginButton);
}

// --- Commands of the program menu that this window does itself ---

void Tfrmmain::TBItem30Click() { close(); }

// Called with no sender, or with a sender that is not an action, it does nothing. The tag is
// stored in settings and also cast to TViewStyle, so the order of the view table sets the style
// values.
void Tfrmmain::ViewStyleClick() {
  auto* action = qobject_cast<QAction*>(sender());
  if (!action) return;
  settings_.filesviewstyle = action->data().toInt();
  files_->SetViewStyle(static_cast<TViewStyle>(action->data().toInt()));
}

// Opens the folder stored in settings_.userdownfolder.
void Tfrmmain::TBItem11Click() { DesktopHandler::Open(settings_.userdownfolder.get()); }

// The question defaults to yes, and only a yes opens the program folder.
void Tfrmmain::TBItem25Click() {
  if (MessageBoxes::Question(this, QStringLiteral("USB등 이동장치에서 미르바넬 프로그램을 포터블로 사용하고자 한다면\r\n"
                                                  "설치폴더의 파일들을 그대로 복사만 해주면 됩니다.\r\n\r\n"
                                                  "지금 설치폴더를 열어 보시겠습니까?"),
                              DefaultAnswer::Yes))
    DesktopHandler::Open(ProgramFolder());
}

// Flips the setting itself, whatever the check state of the item that was triggered.
void Tfrmmain::N15Click() { settings_.c_music_repeat = !settings_.c_music_repeat; }

// Each site command is only a key passed to OpenOutsidePage.
void Tfrmmain::TBItem29Click() { OpenOutsidePage("filesearch"); }
void Tfrmmain::TBItem28Click() { OpenOutsidePage("videosearch"); }
void Tfrmmain::TBItem27Click() { OpenOutsidePage("lyrics"); }
void Tfrmmain::TBItem7Click() { OpenOutsidePage("home"); }
void Tfrmmain::TBItem34Click() { OpenOutsidePage("faq"); }
void Tfrmmain::TBItem14Click() { OpenOutsidePage("tattertools"); }
void Tfrmmain::TBItem2Click() { OpenOutsidePage("invitation"); }

}  // namespace mirvanel
