// The script manager: the list of scripts, the editor tabs, the output pane
// and the run of the current tab as a job whose messages (2025-2038) this
// window answers on its own thread. Not the host's main window: this class
// lives in the plug-in's namespace.
#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "platform/MessageTarget.h"
#include "platform/widgets/QuestionBox.h"
#include "plugin/javascript/window/ZentravaContext.h"

class QAction;
class QLabel;
class QMenu;
class QMenuBar;
class QPoint;
class QPlainTextEdit;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class ScriptProposals;
class Tframeedit;

namespace mirvanel {
class QtMessageTarget;
class ScriptRun;
class Tmyhttp;
}  // namespace mirvanel

namespace mirvanel::zentrava {

// A script's dialog filter "description|pattern|…" (patterns split by ";")
// in Qt's form "description (pattern pattern);;…".
QString QtFilter(const std::string& filter);

class Tfrmmain : public QDialog {
  Q_OBJECT
public:
  // The output pane keeps this many lines.
  static constexpr int kMaxOutputLines = 100000;
  // Reading one script for the list ends after this.
  static constexpr std::chrono::milliseconds kListReadLimit{2000};

  explicit Tfrmmain(const ZentravaContext& context, QWidget* parent = nullptr);
  ~Tfrmmain() override;

  // Commands.
  void OpenSelected();
  void DeleteSelected();
  void Reload();
  void OpenIncludeAtCaret();
  void Run();
  void Stop();
  void NewDocument();
  void NewTab();
  void CloseTab();
  void NextTab();
  void LoadFile();
  bool Save();
  bool SaveAs();
  void ShowManual();
  void SetMemoryLimit();
  void ToggleOutputAtBottom();
  void ToggleList();
  void ToggleLoginWarning();
  void ToggleRunWarning();

  // Opens a script in the current tab (asking when it is modified); a tab
  // that holds the file already is activated instead.
  bool OpenFile(const std::string& path);
  // Activates the tab of path, or opens it in a new tab.
  Tframeedit* ShowFileInTab(const std::string& path);

  Tframeedit* CurrentFrame() const;
  Tframeedit* Frame(int index) const;
  int TabCount() const;
  bool Running() const { return run_ != nullptr; }
  bool Reading() const { return listThread_.joinable() && !listDone_.load(); }
  // The value that runs use (jsmaxmemory).
  int MemoryLimit() const { return jsmaxmemory_; }
  QAction* Action(const char* caption) const;
  // The editor menu ("편집"), also the editors' context menu.
  QMenu* EditorMenu() const { return editMenu_; }

  // Appends an output line: 0 black, 1 red, 2 green.
  void AddLine(int type, const QString& text);

protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

private:
  void BuildControls();
  void BuildMenus();
  void LayOut();
  void ReadSettings();
  void WriteSettings();
  void UpdateMenus();
  void RebuildBookmarkMenus();
  void ShowEditorMenu(const QPoint& globalPos);
  void UpdateStatus();
  void UpdateTabCaption(Tframeedit* frame);
  Tframeedit* AddTab();
  void LoadInto(Tframeedit* frame, const std::string& path);
  bool SaveTo(Tframeedit* frame, const std::string& path);
  bool AskYesNo(const QString& text, DefaultAnswer defaultAnswer);
  void ErrorBox(const QString& text);
  void ShowBalloon(const QString& text);
  void EmptyTempFolder();
  void StopListReading();
  void OnRunFinished();
  void AddListItem(const std::string& path, const std::string& name, const std::string& description);

  LResult HandleJobMessage(unsigned message, WParam wParam, LParam lParam);
  void ShowError(const void* report);
  LResult FileDialog(unsigned message, void* request);
  LResult SelectDialog(void* request);
  LResult ListViewDialog(void* request, LParam listView);

  ZentravaContext context_;
  std::unique_ptr<ScriptProposals> proposals_;
  std::unique_ptr<Tmyhttp> http_;
  std::string tempFolder_;
  bool madeTempFolder_ = false;

  QMenuBar* menuBar_ = nullptr;
  QSplitter* splitter1_ = nullptr;  // list above the rest
  QSplitter* splitter2_ = nullptr;  // tabs and the output pane
  QTreeWidget* ListView1_ = nullptr;
  QTabWidget* PageControl1_ = nullptr;
  QPlainTextEdit* memo1_ = nullptr;
  QStatusBar* StatusBar1_ = nullptr;
  QLabel* panels_[5] = {};
  QTimer* idle_ = nullptr;
  QMenu* editMenu_ = nullptr;
  QMenu* setBookmarkMenu_ = nullptr;
  QMenu* gotoBookmarkMenu_ = nullptr;
  QAction* openInclude_ = nullptr;

  // Settings.
  int listviewheight_ = 155;
  bool listview1visible_ = true;
  bool memo1display_ = false;
  int syneditwidth_ = 150;
  bool warnlogin_ = true;
  int jsmaxmemory_ = 100000;
  bool showalert_ = true;
  bool maximized_ = false;

  // The run: its target is closed before the run goes.
  std::shared_ptr<QtMessageTarget> target_;
  std::unique_ptr<ScriptRun> run_;
  std::string runFile_;
  QPointer<Tframeedit> runFrame_;

  // The list is read on a thread of its own; results come back as messages.
  std::shared_ptr<QtMessageTarget> listTarget_;
  std::thread listThread_;
  std::atomic<bool> listCancel_{false};
  std::atomic<bool> listDone_{false};
  bool shown_ = false;
  bool closeQueryPending_ = false;
  bool closeConfirmed_ = false;
  bool scrollPending_ = false;
};

}  // namespace mirvanel::zentrava
