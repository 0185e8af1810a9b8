// A file list over one folder of the shell namespace: icons, detail columns,
// sorting by column, in-place rename, verbs on the selection, drag and drop,
// and an optional link to a folder tree. Four view styles share one model and
// one selection. Follows changes on disk through its own notifier.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "platform/shell/Debouncer.h"
#include "shellbrowser/TJamShellLink.h"
#include "shellbrowser/TJamShellLinkClient.h"
#include "shellbrowser/TShellBrowser.h"

class QAbstractItemView;
class QItemSelectionModel;
class QListView;
class QMenu;
class QStackedLayout;
class QTreeView;
class QMimeData;

namespace mirvanel {

class TJamShellChangeNotifier;
class TJamShellLink;
class TJamShellListModel;
class TJamSystemImageList;
struct TJamShellListItem;

enum TJamShellOperation : unsigned {
  sopCopy = 1 << 0,
  sopMove = 1 << 1,
  sopDrag = 1 << 2,
  sopDrop = 1 << 3,
  sopCut = 1 << 4,
  sopPaste = 1 << 5,
  sopDelete = 1 << 6,
  sopRemove = 1 << 7,
  sopAdd = 1 << 8,
  sopRename = 1 << 9,
};
using TJamShellOperations = unsigned;

class TJamShellList : public QWidget, public TJamShellLinkClient {
  Q_OBJECT
public:
  explicit TJamShellList(QWidget* owner = nullptr);
  ~TJamShellList() override;

  QString Version() const { return TShellBrowser::VersionOf("TJamShellList"); }

  // The shown folder, ending in "/"; empty for a virtual folder. Setting a
  // path that does not resolve throws EShellBrowserError and changes nothing.
  QString Path() const { return browser_->Folder(); }
  void SetPath(const QString& path);
  // The same by bytes, so a folder whose name is not UTF-8 is kept exactly.
  // PathBytes has no final "/" (but "/" itself); empty for a virtual folder.
  std::string PathBytes() const { return browser_->FolderPath(); }
  void SetPathBytes(const std::string& path);
  void SetFolderId(const ShellId& id);
  void SetSpecialFolder(TJamShellFolder folder);
  TShellBrowser* Browser() const { return browser_; }

  int ViewStyle() const { return viewStyle_; }  // 0 icons, 1 small icons, 2 list, 3 details
  void SetViewStyle(int style);
  TJamShellLink* ShellLink() const { return link_; }
  void SetShellLink(TJamShellLink* link);

  bool Refresh();
  void Synchronize();  // brings the rows in line with the folder
  bool CreateNewFolder(const QString& name, bool select);
  bool InvokeCommand(const QString& verb);
  void ColumnClick(int column);
  void UpOneLevel();

  QStringList GetSelectedPaths();
  void SetSelectedPaths(const QStringList& names);
  std::vector<std::string> SelectedPathBytes() const;  // full byte paths
  QString GetItemPath(int row) const;
  std::string ItemPathBytes(int row) const;  // empty where GetItemPath is
  int SelectedCount() const;
  void SelectAll();
  int GetItemAt(const QPoint& pos) const;  // row, or -1
  int RowCount() const;
  const TJamShellListItem& Item(int row) const;
  int RowOf(const QString& caption) const;
  int SortColumn() const { return sortColumn_; }
  bool SortDescending() const { return sortDescending_; }
  QAbstractItemView* CurrentView() const;
  TJamShellListModel* Model() const { return model_; }
  TJamShellChangeNotifier* Notifier() const { return notifier_; }
  bool RefreshPending() const { return refreshTimer_.isActive(); }
  bool DropFiles(const QMimeData* data, Qt::DropAction action, int row);

  int LinkMessage(unsigned message, const ShellId* folder, const std::string* object) override;

  bool Details = true;
  bool ShowFolders = true;
  TJamShellShowOptions ShowOptions = TJamShellShowOption::soShowNethood | TJamShellShowOption::soShowRecycleBin |
                                     TJamShellShowOption::soShowErrorMessages | TJamShellShowOption::soShowFiles;
  bool ShellContextMenu = true;
  bool OleDragDrop = true;
  bool ShowParentFolder = false;
  bool CreateLinkOnDrop = false;
  bool ReadOnly = false;
  QMenu* PopupMenu = nullptr;
  QPointer<QMenu> BackgroundPopupMenu;
  bool Thumbnails() const { return thumbnails_; }
  void SetThumbnails(bool on);
  int ThumbnailWidth = 100;
  int ThumbnailHeight = 100;
  bool Checkboxes() const { return checkboxes_; }
  void SetCheckboxes(bool on);
  bool FileSystemOnly() const { return browser_->FileSystemOnly; }
  void SetFileSystemOnly(bool on) { browser_->FileSystemOnly = on; }
  QString Filter() const { return browser_->Filter(); }
  void SetFilter(const QString& filter) { browser_->SetFilter(filter); }

  std::function<void()> OnCreateColumns;
  std::function<void(TJamShellListItem& item, bool& canAdd)> OnAddItem;
  std::function<void()> OnPopulated;
  std::function<void(TJamShellList* sender, TJamShellOperations ops, const QStringList& files, const QString& dest)>
      OnOperation;
  std::function<void()> OnChange;  // the selection changed
  // Asked before a verb runs (menu, keys, InvokeCommand); clearing execute stops it.
  std::function<void(const QString& verb, bool& execute)> OnContextMenuSelect;
  // Drags from the program's own windows (not shell file drops): asked while
  // such a drag moves over the list; an accepted one ends in OnDragDrop
  // instead of the shell's drop. pos is in the list's coordinates (GetItemAt).
  std::function<bool(const QMimeData* data, QObject* source, const QPoint& pos)> OnDragOver;
  std::function<void(const QMimeData* data, QObject* source, const QPoint& pos)> OnDragDrop;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  bool makeItem(const std::string& segment, TJamShellListItem& out);
  void addParentEntry(std::vector<TJamShellListItem>& items);
  void applyStyle();
  void sortNow();
  void selectionChanged();
  void startRename();
  bool renameRow(int row, const QString& text);
  void restartRefreshTimer();
  void refreshTick();
  bool handleKey(QKeyEvent* key);
  void showContextMenu(const QPoint& globalPos, bool onItem);
  void startShellDrag();
  void transferDone(int tag, int mode, const std::vector<std::string>& done, const std::string& dest);
  void wantThumbnail(int row);
  void showError(const QString& text);
  std::vector<int> selectedRows() const;
  QString fullPath(const std::string& segment) const;
  void guarded(const std::function<void()>& action);
  bool ownDrag(QAbstractItemView* view, QEvent* event);

  TShellBrowser* browser_;
  TJamShellListModel* model_;
  QItemSelectionModel* selection_;
  QListView* iconView_;
  QTreeView* reportView_;
  QStackedLayout* stack_;
  TJamSystemImageList* smallImages_;
  TJamSystemImageList* largeImages_;
  TJamShellChangeNotifier* notifier_;
  QPointer<TJamShellLink> link_;
  QTimer refreshTimer_;
  Debouncer refreshDebounce_{500, 2000};
  QElapsedTimer clock_;
  int viewStyle_ = 3;
  int sortColumn_ = 0;
  bool sortDescending_ = false;
  bool thumbnails_ = false;
  bool checkboxes_ = false;
  bool insideSelection_ = false;
  int generation_ = 0;  // bumped on every full refresh; older thumbnails are dropped
  QStringList selectedPaths_;
  bool selectedPathsValid_ = false;
  QPoint pressPos_;
  Qt::MouseButton pressButton_ = Qt::NoButton;
};

}  // namespace mirvanel
