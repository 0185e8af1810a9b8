// The folder hierarchy below a chosen root. Children are read when a folder is
// first expanded; the tree watches every folder whose children it holds and
// keeps a linked file list on the selected folder.
#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <string>

#include "shellbrowser/TJamShellChangeNotifier.h"
#include "shellbrowser/TJamShellLinkClient.h"
#include "shellbrowser/TJamShellList.h"
#include "shellbrowser/TPidlHistory.h"
#include "shellbrowser/TShellBrowser.h"

class QMenu;

namespace mirvanel {

class TJamShellChangeNotifier;
class TJamShellLink;
class TJamShellTreeItem;

class TJamShellTree : public QTreeWidget, public TJamShellLinkClient {
  Q_OBJECT
public:
  explicit TJamShellTree(QWidget* owner = nullptr);
  ~TJamShellTree() override;

  QString Version() const { return TShellBrowser::VersionOf("TJamShellTree"); }

  TJamShellFolder RootedAt() const { return rootedAt_; }
  void SetRootedAt(TJamShellFolder root);
  QString RootedAtFileSystemFolder;
  TJamShellLink* ShellLink() const { return link_; }
  void SetShellLink(TJamShellLink* link);

  QString GetNodePath(QTreeWidgetItem* node) const;  // shown text; NodePathBytes keeps the bytes
  std::string NodePathBytes(QTreeWidgetItem* node) const;
  QString SelectedFolder() const { return GetNodePath(currentItem()); }
  // Selects the node of a path; a path that cannot be found leaves the selection alone.
  bool SetSelectedFolder(const QString& path);
  void SetSpecialFolder(TJamShellFolder folder);
  void Refresh();
  TJamShellTreeItem* NodeOf(const ShellId& id, bool expandOnTheWay);
  TJamShellTreeItem* NodeOfPath(const std::string& path) const;  // among the nodes already read
  void ExpandNode(QTreeWidgetItem* node);  // reads its children once
  int SelectionInterval() const { return selectionTimer_.interval(); }
  bool SelectionPending() const { return selectionTimer_.isActive(); }
  const TPidlHistory& History() const { return history_; }
  TJamShellChangeNotifier* Notifier() const { return notifier_; }
  TShellBrowser* Browser() const { return browser_; }

  int LinkMessage(unsigned message, const ShellId* folder, const std::string* object) override;

  TJamShellShowOptions ShowOptions = TJamShellShowOption::soShowNethood | TJamShellShowOption::soShowRecycleBin |
                                     TJamShellShowOption::soShowErrorMessages;
  bool OleDragDrop = true;
  bool ShellContextMenu = true;
  bool CreateLinkOnDrop = false;
  bool ExpandOnSelected = false;
  bool ReadOnly = false;
  QMenu* PopupMenu = nullptr;
  bool CheckBoxes() const { return checkBoxes_; }
  void SetCheckBoxes(bool on);
  bool FileSystemOnly() const { return browser_->FileSystemOnly; }
  void SetFileSystemOnly(bool on) { browser_->FileSystemOnly = on; }
  QString Filter() const { return browser_->Filter(); }
  void SetFilter(const QString& filter) { browser_->SetFilter(filter); }

  std::function<void(QTreeWidgetItem* node, const QString& path, bool& canAdd)> OnAddFolder;
  std::function<void(TJamShellTree* sender, TJamShellOperations ops, const QStringList& files, const QString& dest)>
      OnOperation;
  // Asked before a verb runs on the selected node; clearing execute stops it.
  std::function<void(const QString& verb, bool& execute)> OnContextMenuSelect;
  // Drags from the program's own windows (not shell file drops): asked while
  // such a drag moves over the tree; an accepted one ends in OnDragDrop
  // instead of the shell's drop. pos is in the viewport's coordinates (itemAt).
  std::function<bool(const QMimeData* data, QObject* source, const QPoint& pos)> OnDragOver;
  std::function<void(const QMimeData* data, QObject* source, const QPoint& pos)> OnDragDrop;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QList<QTreeWidgetItem*>& items) const override;
  bool dropMimeData(QTreeWidgetItem* parent, int index, const QMimeData* data, Qt::DropAction action) override;
  Qt::DropActions supportedDropActions() const override;
  void startDrag(Qt::DropActions supportedActions) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  TJamShellTreeItem* addChild(TJamShellTreeItem* parent, const std::string& segment);
  void fill(TJamShellTreeItem* node);
  void resync(TJamShellTreeItem* node);
  void resyncRecursive(TJamShellTreeItem* node);
  void sortChildren(TJamShellTreeItem* node);
  void updateWatches();
  void changed(TNotificationEvent event, const std::string& path1, const std::string& path2);
  void selectionChanged();
  void actOnSelection();
  void applyState(TJamShellTreeItem* node);
  bool childWanted(const ShellId& id, ShellItemInfo& info) const;
  bool runVerb(const QString& verb);
  void showError(const QString& text);
  void guarded(const std::function<void()>& action);
  bool ownDrag(QDropEvent* event);
  void showMenu(const QPoint& pos);
  void itemEdited(QTreeWidgetItem* item, int column);
  std::optional<ShellId> idOfPath(const std::string& path) const;

  TShellBrowser* browser_;
  TJamShellChangeNotifier* notifier_;
  QPointer<TJamShellLink> link_;
  TJamShellFolder rootedAt_ = TJamShellFolder::SF_DESKTOP;
  QTimer selectionTimer_;
  bool firstChange_ = true;
  bool navigatingHistory_ = false;
  bool checkBoxes_ = false;
  bool building_ = false;
  TPidlHistory history_;
};

}  // namespace mirvanel
