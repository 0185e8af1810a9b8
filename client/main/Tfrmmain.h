// The program's main window: menus and toolbar, the stored-folder tree and
// file list with the information bar, the transfer view and the frames shown
// on demand. It owns the program-wide objects (account and catalogue, plug-in
// manager, tray icon, balloon service, recent list, seed server), runs the
// start sequence and the single-job protocol, and receives every message the
// workers and a second program start send. The commands live in files named
// after their subject (TfrmmainFolders.cpp, TfrmmainSeeds.cpp, ...).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <QByteArray>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>

#include "client/main/FileListRow.h"
#include "client/widgets/TrayIconBackend.h"
#include "platform/MessageTarget.h"

class QAction;
class QEventLoop;
class QLabel;
class QMenu;
class QSplitter;
class QTimer;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class QMimeData;
class QModelIndex;

namespace mirvanel {

class BackgroundCall;
class FileListModel;
class QtMessageTarget;
class Tadvlistview2;
class Tmyhintwindow;
class TTrayIcon;
struct Tcategory;
struct TtransrecData;
class Tupload;
class Tframetrans;
class Tframefolder;
class Tfrmlogin;
class Tfrmtrans;
class WindowManagerAnswer;
class NoticeSound;
class Tballoon;
class TPluginManager;
class TSimpleConfig;
class TTCPHttpDaemon;
class Ttistory;
class Ttransbase;
class Tseedread;
class SeedLoader;
class TPluginHost;
class IPluginHost_V1;
struct TGUID;
struct TPluginCommand;
class Tupdate;
class Tframewb;
class TBlogBrowser;

// A seed-writing job resolving a stored file's parts for a preview, with what
// opens the preview once it has written the temporary seed.
struct TPreviewJob {
  std::unique_ptr<Ttransbase> job;
  Tfilerec record;
  std::string seedPath;
  QString pluginName;
};

class Tfrmmain : public QMainWindow {
  Q_OBJECT
public:
  enum class ListMode : std::uint8_t { Folder = 0, Seed = 1, Search = 2 };

  // Runs the creation steps: settings, catalogue, plug-in manager, recent list,
  // layout. The start steps run 100 ms after the window is shown.
  // trayBackend: the notification area to use (tests); null means the desktop's.
  explicit Tfrmmain(QWidget* parent = nullptr, std::unique_ptr<TrayIconBackend> trayBackend = nullptr);
  ~Tfrmmain() override;

  // --- Commands (by their control names) ---
  QAction* Command(const QString& objectName) const;

  // The program's own first command-line argument, opened by the start steps.
  void SetFirstArgument(const QByteArray& argument) { firstArgument_ = argument; }

  // --- A later start's text and the program's own first argument ---
  // Trimmed; a non-empty text opens as a seed once no modal dialog is open.
  void ReceiveSecondStart(const QByteArray& text);
  void OpenSeedArgument(const QByteArray& text);
  void OpenForwardedWhenFree();
  void OpenSeed(const QByteArray& text);
  // A seed is being read (or waits for the one being read).
  bool SeedLoading() const;

  // --- Messages from workers (through MessageTarget()) ---
  std::shared_ptr<MessageTarget> Target() const;
  LResult HandleMessage(unsigned message, WParam wParam, LParam lParam);

  // --- Single job: one delete, move, rebuild or seed-writing job at a time ---
  // Takes the job, starts it and shows the progress dialog (modal: returns
  // when the dialog closes). False when another single job runs.
  bool RunSingleJob(std::unique_ptr<Ttransbase> job);
  Ttransbase* SingleJob() const { return singleJob_.get(); }
  void LogToProgress(const QString& text, int kind);

  // --- Backups ---
  void CleanBackupFolder();  // the automatic clean-up at start
  void TBItem6Click();       // by hand, with its questions

  // --- The information bar and the upload button, refreshed when idle ---
  void RefreshInfoBar();
  QLabel* InfoLabel() const { return infoLabel_; }
  ListMode Mode() const { return listMode_; }
  void SetMode(ListMode mode) { listMode_ = mode; }
  bool CanUpload() const;
  QString SelectedFolderPath() const;

  // Closes as message 2023 does: no questions, even while an upload runs.
  void CloseWithoutQuestions();
  // Closing for update: the close query accepts without any question.
  bool ClosingForUpdate() const { return closingForUpdate_; }

  // The seed server, started and stopped from its menu.
  void StartSeedServer();
  void StopSeedServer();
  bool SeedServerRunning() const;

  // Seam for the upload-running check of the close query (the transfer view answers).
  bool TransfersCanClose() const;

  // --- The file list, shared by the transfer, seed, preview, host and local
  // folder commands (rows in display order) ---
  int FileCount() const;
  const FileListRow* RowAt(int row) const;  // null outside 0..FileCount()-1
  std::vector<int> SelectedRows() const;    // ascending
  int CurrentRow() const;                   // -1 when none
  void SelectRow(int row);                  // only this one, current, scrolled to
  std::string SelectedCategoryId() const;   // "0" for the root; empty when no folder
  QString SelectedCategoryName() const;
  // Seed mode over an opened seed (TfrmmainSeeds.cpp reads it, the list shows it).
  void ShowSeedList(Tseedread* seed);  // takes a reference; null leaves seed mode
  Tseedread* OpenedSeed() const { return openedSeed_; }

  // --- The stored folder tree and the list (TfrmmainFolders.cpp) ---
  // Loads the folders from the blog on a worker, then rebuilds the tree, the
  // list emptied; then runs after the tree stands (also when loading failed).
  void ReloadTree(std::function<void()> then = {});
  // A folder call or the folder load is under way on its worker.
  bool FolderCallRunning() const;
  QTreeWidget* FolderTree() const { return folders_; }
  Tadvlistview2* FileList() const { return files_; }
  FileListModel* FileModel() const { return fileModel_; }
  // Depth first from start: the folder path (ignoring case) or category id.
  QTreeWidgetItem* FindNodeByPath(QTreeWidgetItem* start, const QString& path) const;
  QTreeWidgetItem* FindNodeById(QTreeWidgetItem* start, const std::string& id) const;

  // --- Transfers (TfrmmainTransfers.cpp) ---
  // The selected rows (folder, search or seed mode) into a local folder.
  void DownloadToFolder(const QByteArray& folder);
  // Local paths (bytes) into the selected stored folder, with the upload limits.
  void UploadLocalSelection(const std::vector<QByteArray>& paths);
  // The local folder frame tells where its list is while it is shown (an
  // empty function or path: not shown); "선택한 폴더에 다운로드" goes there.
  void SetLocalFramePath(std::function<QByteArray()> path) { localFramePath_ = std::move(path); }
  QByteArray LocalFramePath() const { return localFramePath_ ? localFramePath_() : QByteArray(); }

  // --- Preview (TfrmmainPreview.cpp); 1 = not done, as the host answers ---
  void PreviewSelected();
  int SelectAndPreview(const QString& pluginName, int row);
  int PreviewNext(const QString& pluginName);
  int ShowPreviewPlugin(const QString& pluginName, bool show);
  // The blog page opener: a window of our own, logged in to the blog first.
  void OpenBlogPage(const QString& address);
  TBlogBrowser* BlogBrowser() const;

  // --- The preview of one row (TfrmmainPreview.cpp) ---
  void PreviewRow(int index, const FileListRow& row, const QString& pluginName);
  // A ready temporary seed to a plug-in, or to the player page.
  void PreviewOpen(const Tfilerec& record, const QString& pluginName, const std::string& seedPath);
  // True when a preview plug-in took the file.
  bool PreviewWithPlugin(const std::string& fileName, const QString& pluginName, const std::string& address);
  void PlayNextMusic();
  void Label1Click();  // cancels every preview job
  int PreviewJobCount() const { return static_cast<int>(previewJobs_.size()); }
  int PreviewIndex() const { return previewIndex_; }
  void SetPreviewIndex(int index) { previewIndex_ = index; }  // -1 after every list fill
  // The browser frame under the file list (TfrmmainBrowser.cpp): made on
  // first use, shown with its stored height.
  Tframewb* ShowBrowserFrame();
  Tframewb* BrowserFrame() const { return framewb_; }

  // --- Plug-in host and the plug-ins' menu items (TfrmmainHost.cpp) ---
  IPluginHost_V1* PluginHost() const;
  // The services plug-ins ask the host for by GUID: 0 and a new reference, or 1.
  std::int32_t QueryHostInterface(const TGUID& iid, void** object);
  // 0 added (id and handle written into the record), 1 parentMenu not found.
  std::int32_t AddMenuCommand(QMenu* parentMenu, TPluginCommand* command);
  // 0 removed with its sub-items, 1 not found.
  std::int32_t RemoveMenuCommand(QMenu* menu);
  void PluginCommandClick(QAction* item);
  void RefreshPluginItem(QAction* item);

  // The local folder frame (TfrmmainLocalFolder.cpp); null while not shown.
  Tframefolder* FolderFrame() const { return framefolder_; }

  Ttistory* Account() const { return tistory_.get(); }
  TTrayIcon* TrayIcon() const { return tray_; }
  Tballoon* Balloon() const { return balloon_; }
  TPluginManager* Plugins() const { return plugins_.get(); }
  const QStringList& RecentList() const { return recent_; }

protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

private:
  // Creation and layout (Tfrmmain.cpp).
  void BuildLayout();
  void LoadTimerTimer();
  void CreateTrayAndBalloon(std::unique_ptr<TrayIconBackend> trayBackend);
  void RestoreFromTray();
  void DockTransferView();
  void ReleaseTransferView();  // cancels every transfer, joins those that end
  void StartUpdateCheck();
  void StopUpdateCheck();  // releases the library's questions, joins the thread
  void RegisterSeedExtensionOnce();
  void BuildMimeTableOnce();
  // Menus, toolbar and the command table (TfrmmainMenus.cpp).
  void BuildCommands();
  QAction* AddCommand(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut,
                      void (Tfrmmain::*handler)());
  void OpenOutsidePage(const char* key);
  // Close (TfrmmainClose.cpp).
  bool CloseQuery();
  void SaveLayout();
  void ReleaseEverything();
  // Single job (TfrmmainJobs.cpp).
  void ShowJobDialog(bool show);
  void CloseJobDialog();  // the list with the keys; the window takes them back for a user still here
  void Timer1Timer();
  void JobTerminated();
  LResult HandleJobMessage(unsigned message, WParam wParam, LParam lParam);
  void DeleteDone(Ttransbase* job);
  void MoveDone(Ttransbase* job);
  void RebuildDone(Ttransbase* job);
  void SeedWritten(Ttransbase* job);
  // Tray icon and balloon service.
  bool HasTray() const;
  void ShowInfoBalloon(const QString& text, int icon);
  // The application handlers (TfrmmainMessages.cpp).
  void InstallApplicationHandlers();

  // Command handlers, each in the file of its subject.
  void TBItem3Click();   // login
  void TBItem10Click();  // browser back
  void TBItem5Click();   // browser forward
  void TBItem1Click();   // refresh
  void TBItem9Click();   // up
  void ViewStyleClick();
  void TBItem32Click();  // upload
  void TBItem4Click();   // catalogue rebuild
  void TBItem26Click();  // search
  void TBItem8Click();   // options
  void TBItem11Click();  // last download folder
  void TBItem25Click();  // portable use
  void TBItem33Click();  // storage place
  void TBItem30Click();  // quit
  void TBItem13Click();  // what is a seed
  void TBItem12Click();  // open a seed file
  void TBItem18Click();  // open a seed address
  void TBItem19Click();  // open the last seed
  void TBItem20Click();  // demo seed
  void TBSubmenuItem5Popup(QMenu* menu);  // the recent seeds
  void N6Click();        // write a seed for the selected files
  void N34Click();       // the opened seed's information
  void SeedLoaded(const QByteArray& text, Tseedread* reader, int result);
  void ShowSeedInformation(const std::string& site, const std::string& description);
  QString AskSeedSavePath();
  void TBItem15Click();  // what is the seed server
  void TBItem17Click();  // start the seed server
  void TBItem16Click();  // stop the seed server
  void TBItem29Click();
  void TBItem28Click();
  void TBItem27Click();
  void TBItem7Click();
  void TBItem34Click();
  void TBItem14Click();
  void TBItem2Click();
  void TBItem31Click();  // about
  void N27Click();       // local folder frame
  void ShowFolderFrame(bool show);
  void OpenFolderFrameFolder();  // links the frame's tree and list, shows c_lastshellfolder
  void SaveFolderFrame();        // sizes, folder and path history, at close
  void N15Click();       // music repeat
  void LoadPlugins();
  void CreatePluginHost();
  void ReleasePlugins();  // before the account: plug-ins may hold its list services
  void PluginMenuPopup(QMenu* menu);  // what pmplugin and pmfiles do before they open
  void pmpluginPopup();
  void TBSubmenuItem4Click();
  bool PluginHostWaiting();  // true defers the close until the plug-in's call returns
  // The stored folder tree and file list (TfrmmainFolders.cpp).
  void BuildFileList();
  void BuildTree(const std::vector<Tcategory>& categories);
  void foldersChange();
  void ShowRows(ListMode mode, std::vector<FileListRow> rows);
  void SetSearchColumn(bool shown);
  void FitFirstColumn();
  void SortFiles();
  int ListColumnWidth(std::span<const FileListRow> rows) const;
  void StoredRowsAppended(int first, int last);
  void ApplySavedSort();
  void filesColumnClick(int column);
  void N19Click();  // a sort order item
  void filesHint(Tadvlistview2* list, Tmyhintwindow* hint, const QModelIndex& item);
  void filesDblClick();
  void pmfilesPopup();
  void pmfoldersPopup();
  void N30Click();  // select all
  void N7Click();   // create a folder
  void N14Click();  // rename a folder
  void N23Click();  // move a folder up or down
  void N8Click();   // delete a folder
  void N18Click();  // visit the blog
  void RunFolderCall(std::function<bool()> work);
  void ReleaseOpenedSeed();
  QTreeWidgetItem* PopupFolder() const;
  void UpdateFileCommands();
  // Transfers (TfrmmainTransfers.cpp).
  void InstallDrops();
  void N36Click();  // upload from a list file
  void N2Click();   // download
  void N24Click();  // download to the local folder frame's folder
  void N28Click();  // seed download
  void N29Click();  // seed download to the local folder frame's folder
  void N3Click();   // delete
  void N12Click();  // delete from the catalogue only
  void N11Click();  // rename
  void N35Click();  // show the file's blog post
  void FilesDrop(const std::vector<QByteArray>& dropped);
  bool foldersDragOver(QTreeWidgetItem* node, const QMimeData* data) const;
  void foldersDragDrop(QTreeWidgetItem* node);
  bool UploadRefused();
  void StartUpload(const std::vector<QByteArray>& paths);
  void FileUploaded(Tupload& job, const TtransrecData& record);
  bool DownloadRefused();
  void StartDownload(const QByteArray& folder, const QByteArray& singlePath);
  void RemoveListRow(std::int32_t id);

  TSimpleConfig& settings_;
  std::string configPath_;
  bool configUnreadable_ = false;  // an existing config.ini we could not read is never overwritten
  std::unique_ptr<Ttistory> tistory_;
  std::unique_ptr<TPluginManager> plugins_;
  std::shared_ptr<QtMessageTarget> target_;
  std::unique_ptr<TTCPHttpDaemon> seedServer_;
  std::unique_ptr<Ttransbase> singleJob_;
  TTrayIcon* tray_ = nullptr;
  Tballoon* balloon_ = nullptr;  // one reference of ours

  std::map<QString, QAction*> commands_;
  QToolBar* toolbar_ = nullptr;
  QMenu* pmfiles_ = nullptr;
  QMenu* pmfolders_ = nullptr;
  QMenu* pmplugin_ = nullptr;
  int fixedItemCount_ = 0;
  QSplitter* mainSplitter_ = nullptr;   // panel | local folder frame
  QSplitter* panelSplitter_ = nullptr;  // tree and list | transfer view
  QSplitter* treeSplitter_ = nullptr;   // tree | right panel
  QSplitter* rightSplitter_ = nullptr;  // bar and list | browser frame
  QTreeWidget* folders_ = nullptr;
  Tadvlistview2* files_ = nullptr;
  FileListModel* fileModel_ = nullptr;
  std::unique_ptr<BackgroundCall> folderCall_;
  int sortKey_ = 0;
  bool sortDescending_[4] = {};
  std::function<QByteArray()> localFramePath_;
  QWidget* infoBar_ = nullptr;
  QLabel* infoLabel_ = nullptr;
  QLabel* cancelPreview_ = nullptr;
  QWidget* transferView_ = nullptr;
  QTimer* loadtimer_ = nullptr;
  QTimer* timer1_ = nullptr;
  Tfrmtrans* progress_ = nullptr;  // the single-job dialog, made once, hidden
  QEventLoop* quickJobWait_ = nullptr;  // while a new single job may still end before its dialog shows
  // A job over within this time shows no dialog: one flashed and gone says nothing.
  static constexpr int kJobDialogDelayMs = 300;
  WindowManagerAnswer* jobDialogAnswer_ = nullptr;  // the dialog goes once the window manager has placed it
  // Only for a window manager that never answers.
  static constexpr int kWindowManagerAnswerBoundMs = 5000;
  enum : int { kJobStillRunning = 0, kJobEndedWell = 1, kJobEndedWithErrors = 2 };
  Tframetrans* transfers_ = nullptr;
  QPointer<Tfrmlogin> login_;  // while the login dialog is open
  std::unique_ptr<NoticeSound> alertSound_;

  QByteArray firstArgument_;
  QByteArray forwardedArgument_;
  bool closingForUpdate_ = false;
  ListMode listMode_ = ListMode::Folder;
  int folderColumnWidth_ = 130;
  QStringList recent_;
  bool recentUnreadable_ = false;
  QPointer<QWidget> savedFocus_;
  bool released_ = false;
  Tseedread* openedSeed_ = nullptr;  // one reference of ours while seed mode shows it
  std::unique_ptr<SeedLoader> seedLoader_;
  QByteArray pendingSeed_;  // asked for while another seed was being read
  QString writingSeedPath_;
  std::unique_ptr<TPluginHost> host_;  // outlives the plug-ins

  // Preview, browser frame and blog page opener (TfrmmainPreview.cpp, TfrmmainBrowser.cpp).
  void PreviewJobDone(Ttransbase* job);
  void ReleasePreview();  // after the message target is closed, before the plug-ins go
  std::vector<std::unique_ptr<TPreviewJob>> previewJobs_;
  int previewIndex_ = -1;
  Tframewb* framewb_ = nullptr;
  QPointer<TBlogBrowser> blogBrowser_;
  QString blogBrowserKey_;
  std::shared_ptr<QtMessageTarget> updateAsker_;  // the update library's notices and questions
  std::unique_ptr<Tupdate> update_;  // stopped on close, joined when the window object goes
  Tframefolder* framefolder_ = nullptr;
};

}  // namespace mirvanel
