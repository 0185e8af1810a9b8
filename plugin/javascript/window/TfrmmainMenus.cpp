// The window's menus and their shortcuts.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTreeWidget>

#include <Qsci/qsciscintilla.h>

#include "EditorSearch.h"
#include "Tframeedit.h"
#include "plugin/javascript/core/IncludeMap.h"
#include "plugin/javascript/window/Tfrmmain.h"

namespace mirvanel::zentrava {

namespace {

// The shortcut, when given, uses the default window-wide context; the receiver is the connection's
// context, so the call is dropped once the receiver is gone.
QAction* Add(QMenu* menu, const char* caption, const QKeySequence& key, QObject* receiver,
             std::function<void()> call) {
  QAction* action = menu->addAction(QString::fromUtf8(caption));
  if (!key.isEmpty()) action->setShortcut(key);
  QObject::connect(action, &QAction::triggered, receiver, [call = std::move(call)] { call(); });
  return action;
}

// Shortcuts that act only where their widget has the focus.
QAction* AddLocal(QWidget* widget, const char* caption, const QKeySequence& key, std::function<void()> call) {
  // The action is parented to the widget and added to its actions, which is where Action() looks
  // for it.
  auto* action = new QAction(QString::fromUtf8(caption), widget);
  if (!key.isEmpty()) {
    action->setShortcut(key);
    // WidgetWithChildrenShortcut limits the key to the widget and its children, so Return or
    // Delete typed in an editor does not open or delete list items.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  }
  QObject::connect(action, &QAction::triggered, widget, [call = std::move(call)] { call(); });
  widget->addAction(action);
  return action;
}

// Returns the same action so it can wrap Add in one expression.
QAction* Checkable(QAction* action) {
  action->setCheckable(true);
  return action;
}

}  // namespace

void Tfrmmain::BuildMenus() {
  QMenu* window = menuBar_->addMenu(QString::fromUtf8("윈도우"));
  Add(window, "새 탭 열기", QKeySequence("Alt+N"), this, [this] { NewTab(); });
  Add(window, "현재 탭 닫기", QKeySequence("Alt+Q"), this, [this] { CloseTab(); });
  Add(window, "다음 탭으로 이동", QKeySequence("Ctrl+Tab"), this, [this] { NextTab(); });

  QMenu* file = menuBar_->addMenu(QString::fromUtf8("파일"));
  Add(file, "새 문서", QKeySequence("Ctrl+N"), this, [this] { NewDocument(); });
  Add(file, "파일 불러오기", QKeySequence("Ctrl+O"), this, [this] { LoadFile(); });
  Add(file, "저장", QKeySequence("Ctrl+S"), this, [this] { Save(); });
  Add(file, "다른이름으로 저장", QKeySequence("F12"), this, [this] { SaveAs(); });
  file->addSeparator();
  Add(file, "스크립트 실행", QKeySequence("F9"), this, [this] { Run(); });
  Add(file, "중지", QKeySequence("F7"), this, [this] { Stop(); });
  file->addSeparator();
  Add(file, "다시 읽어오기", QKeySequence(), this, [this] { Reload(); });
  Add(file, "메뉴얼 보기", QKeySequence(), this, [this] { ShowManual(); });

  // Kept in a member because ShowEditorMenu pops up this same menu as the editors' context menu.
  editMenu_ = menuBar_->addMenu(QString::fromUtf8("편집"));
  Add(editMenu_, "실행 취소", QKeySequence("Ctrl+Z"), this, [this] {
    if (Tframeedit* f = CurrentFrame()) f->SynEdit1()->undo();
  });
  Add(editMenu_, "다시 실행", QKeySequence("Ctrl+Shift+Z"), this, [this] {
    if (Tframeedit* f = CurrentFrame()) f->SynEdit1()->redo();
  });
  editMenu_->addSeparator();
  Add(editMenu_, "찾기", QKeySequence("Ctrl+F"), this, [this] {
    if (Tframeedit* f = CurrentFrame()) EditorSearch::Find(f, this);
  });
  Add(editMenu_, "다음 찾기", QKeySequence("F3"), this, [this] {
    if (Tframeedit* f = CurrentFrame()) EditorSearch::FindNext(f);
  });
  Add(editMenu_, "바꾸기", QKeySequence("Ctrl+R"), this, [this] {
    if (Tframeedit* f = CurrentFrame()) EditorSearch::Replace(f, this);
  });
  editMenu_->addSeparator();
  setBookmarkMenu_ = editMenu_->addMenu(QString::fromUtf8("북마크 하기"));
  gotoBookmarkMenu_ = editMenu_->addMenu(QString::fromUtf8("북마크로 가기"));
  // Filled now so the bookmark shortcuts exist before the menu is ever opened; it is refilled on
  // each showing.
  RebuildBookmarkMenus();
  editMenu_->addSeparator();
  // Kept in a member because UpdateMenus renames it after the include under the caret.
  openInclude_ = Add(editMenu_, "현재 커서의 파일열기", QKeySequence(), this, [this] { OpenIncludeAtCaret(); });

  QMenu* options = menuBar_->addMenu(QString::fromUtf8("옵션"));
  Add(options, "자바스트립트 최대메모리 지정", QKeySequence(), this, [this] { SetMemoryLimit(); });
  options->addSeparator();
  Checkable(Add(options, "메시지창 하단에 표시", QKeySequence(), this, [this] { ToggleOutputAtBottom(); }));
  Checkable(Add(options, "파일리스트 보이기", QKeySequence("Ctrl+U"), this, [this] { ToggleList(); }));
  Checkable(Add(options, "로그인 경고 사용", QKeySequence(), this, [this] { ToggleLoginWarning(); }));
  Checkable(Add(options, "실행 경고 메세지 표시", QKeySequence(), this, [this] { ToggleRunWarning(); }));

  // Return opens the current item and the Delete key deletes the selection, only while the list
  // has focus.
  AddLocal(ListView1_, "열기", QKeySequence(Qt::Key_Return), [this] { OpenSelected(); });
  AddLocal(ListView1_, "삭제", QKeySequence(QKeySequence::Delete), [this] { DeleteSelected(); });
  // Same caption as the file menu's entry; Action() finds the menu-bar one first, so only that one
  // is disabled during a run, and Reload itself returns while running.
  AddLocal(ListView1_, "다시 읽어오기", QKeySequence(), [this] { Reload(); });
  AddLocal(memo1_, "복사", QKeySequence("Ctrl+C"), [this] { memo1_->copy(); });
  AddLocal(memo1_, "모두 선택", QKeySequence("Ctrl+A"), [this] { memo1_->selectAll(); });

  // Enabled and checked states are refreshed each time one of the four menus opens, and also after
  // Run and OnRunFinished.
  for (QMenu* menu : {window, file, editMenu_, options})
    connect(menu, &QMenu::aboutToShow, this, &Tfrmmain::UpdateMenus);
  connect(editMenu_, &QMenu::aboutToShow, this, &Tfrmmain::RebuildBookmarkMenus);
  UpdateMenus();
}

// clear() deletes the menus' own actions before ten fresh pairs are made: Ctrl+0 to Ctrl+9 set a
// bookmark and Alt+0 to Alt+9 jump to it, both on the current tab.
void Tfrmmain::RebuildBookmarkMenus() {
  setBookmarkMenu_->clear();
  gotoBookmarkMenu_->clear();
  for (int n = 0; n <= 9; ++n) {
    const QString caption = QString::fromUtf8("북마크 %1").arg(n);
    QAction* set = setBookmarkMenu_->addAction(caption);
    set->setShortcut(QKeySequence(QString("Ctrl+%1").arg(n)));
    // n is captured by value, so each action keeps its own number.
    connect(set, &QAction::triggered, this, [this, n] {
      if (Tframeedit* f = CurrentFrame()) f->SetBookmark(n);
    });
    QAction* go = gotoBookmarkMenu_->addAction(caption);
    go->setShortcut(QKeySequence(QString("Alt+%1").arg(n)));
    connect(go, &QAction::triggered, this, [this, n] {
      if (Tframeedit* f = CurrentFrame()) f->GotoBookmark(n);
    });
  }
}

void Tfrmmain::ShowEditorMenu(const QPoint& globalPos) { editMenu_->popup(globalPos); }

// Finds an action by exact caption, first among every action below the menu bar, submenus
// included, then among the list's and output pane's own actions; null when none matches, which the
// lambdas in UpdateMenus skip.
QAction* Tfrmmain::Action(const char* caption) const {
  QString text = QString::fromUtf8(caption);
  for (QAction* a : menuBar_->findChildren<QAction*>())
    if (a->text() == text) return a;
  for (QWidget* w : {static_cast<QWidget*>(ListView1_), static_cast<QWidget*>(memo1_)})
    for (QAction* a : w->actions())
      if (a->text() == text) return a;
  return nullptr;
}

void Tfrmmain::UpdateMenus() {
  Tframeedit* frame = CurrentFrame();
  auto enable = [this](const char* caption, bool on) {
    if (QAction* a = Action(caption)) a->setEnabled(on);
  };
  auto check = [this](const char* caption, bool on) {
    if (QAction* a = Action(caption)) a->setChecked(on);
  };
  // Closing is offered only with at least two tabs, as CloseTab never closes the last one.
  enable("현재 탭 닫기", TabCount() > 1);
  enable("실행 취소", frame && frame->SynEdit1()->isUndoAvailable());
  enable("다시 실행", frame && frame->SynEdit1()->isRedoAvailable());
  // Run and Stop are exclusive: exactly one of them is enabled.
  enable("스크립트 실행", !Running());
  enable("중지", Running());
  enable("다시 읽어오기", !Running());
  enable("삭제", !ListView1_->selectedItems().isEmpty());
  check("메시지창 하단에 표시", memo1display_);
  check("파일리스트 보이기", listview1visible_);
  check("로그인 경고 사용", warnlogin_);
  check("실행 경고 메세지 표시", showalert_);

  // The include line under the caret, if any.
  std::optional<std::string> name;
  // The caret's line is read here so the include action's text and state match the line under the
  // caret whenever a menu opens.
  if (frame) {
    int line = -1, index = 0;
    frame->SynEdit1()->getCursorPosition(&line, &index);
    if (line >= 0) name = IncludeMap::IncludeName(frame->SynEdit1()->text(line).toStdString());
  }
  // A missing or empty name disables the action and restores the generic caption.
  openInclude_->setEnabled(name.has_value() && !name->empty());
  openInclude_->setText(name && !name->empty()
                            ? QString::fromUtf8("%1 파일열기").arg(QString::fromStdString(*name))
                            : QString::fromUtf8("현재 커서의 파일열기"));
}

}  // namespace mirvanel::zentrava
