// The local folder pane below the main window: a folder tree, the contents
// of one folder, and a path box with its history above them. It is the local
// side of transfers: selected files go up into the selected stored folder,
// and stored files dragged from the main window's file list onto a folder
// come down into it. What it asks of the main window goes through the hooks
// below, so it is tested without one.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QWidget>

class QAction;
class QActionGroup;
class QComboBox;
class QMenu;
class QMimeData;
class QSplitter;
class QToolBar;

namespace mirvanel {

class TJamShellLink;
class TJamShellList;
class TJamShellTree;

class Tframefolder : public QWidget {
  Q_OBJECT
public:
  explicit Tframefolder(QWidget* owner = nullptr);
  ~Tframefolder() override;

  // --- What the main window lends the frame ---
  std::function<bool()> CanUpload;
  std::function<void(const std::vector<QByteArray>& paths)> UploadLocalSelection;
  std::function<void(const QByteArray& folder)> DownloadToFolder;
  // The stored-file list: drags from it, and from nothing else, are taken.
  QPointer<QWidget> StoredFiles;

  TJamShellTree* JamShellTree1() const { return tree_; }
  TJamShellList* JamShellList1() const { return list_; }
  TJamShellLink* JamShellLink1() const { return link_; }
  QComboBox* folderbox() const { return folderbox_; }
  QMenu* pM3() const { return pM3_; }

  // Puts the tree and the list on the frame's link.
  void LinkShell();
  // Shows a folder (bytes); one that cannot be shown leaves the Computer folder.
  void ShowFolder(const std::string& path);

  // --- The path box's history (most recent first) ---
  QList<QByteArray> History() const;
  bool LoadHistory(const std::string& file);
  // Nothing is written when the file was there but could not be read.
  bool SaveHistory(const std::string& file) const;

  // --- Handlers ---
  void TBItem2Click();  // "이동", also Enter in the path box
  void JamShellList1Change();  // the list shows another folder
  void mnushellviewstyle1Click(int tag);
  void pM3Popup();
  // Whether a drag may be dropped here: only stored files from StoredFiles.
  bool AcceptsDrag(const QMimeData* data, QObject* source) const;
  void JamShellList1DragDrop(const QPoint& pos);  // in the list's coordinates
  void JamShellTree1DragDrop(const QPoint& pos);  // in the tree's viewport coordinates

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void BuildMenu();
  QAction* AddItem(QMenu* menu, const char* name, const QString& caption, const QKeySequence& shortcut,
                   void (Tframefolder::*handler)());
  void AskAndDownload(const std::string& folder);
  void mnu_uploadClick();
  void N10Click();
  void mnushellnewfolderClick();
  void N5Click();
  void N7Click();
  void N4Click();
  void N12Click();

  TJamShellTree* tree_ = nullptr;
  TJamShellList* list_ = nullptr;
  TJamShellLink* link_ = nullptr;
  QSplitter* splitter2_ = nullptr;
  QWidget* panel6_ = nullptr;
  QToolBar* toolbar3_ = nullptr;
  QComboBox* folderbox_ = nullptr;
  QAction* TBItem2_ = nullptr;
  QMenu* pM3_ = nullptr;
  QMenu* viewMenu_ = nullptr;
  QActionGroup* viewGroup_ = nullptr;
  std::string shownPath_;  // the bytes of the folder whose text the path box shows
  bool historyUnreadable_ = false;
};

}  // namespace mirvanel
