// One position in the shell namespace: a current folder, a current object in
// it (or several), an enumeration of the folder and the verbs on its objects.
// The list and the tree each own one and do all their namespace work through it.
// Window thread only, except the transfers it starts for "paste".
#pragma once

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/shell/FileTransfer.h"
#include "platform/shell/ShellId.h"
#include "platform/shell/ShellNamespace.h"
#include "platform/shell/ShellTrash.h"
#include "shellbrowser/EShellBrowserError.h"

namespace mirvanel {

enum class TJamShellFolder { SF_DESKTOP, SF_DRIVES, SF_PERSONAL, SF_FILESYSTEMFOLDER, SF_BITBUCKET, SF_NETHOOD, SF_NETWORK };

enum class TJamShellShowOption {
  soShowNethood = 1,
  soShowRecycleBin = 2,
  soShowErrorMessages = 4,
  soShowHidden = 8,
  soShowFiles = 16,
  soShowContextMenuOnTop = 32,
};
using TJamShellShowOptions = unsigned;
constexpr TJamShellShowOptions operator|(TJamShellShowOption a, TJamShellShowOption b) {
  return static_cast<unsigned>(a) | static_cast<unsigned>(b);
}
constexpr TJamShellShowOptions operator|(TJamShellShowOptions a, TJamShellShowOption b) {
  return a | static_cast<unsigned>(b);
}
constexpr bool Has(TJamShellShowOptions set, TJamShellShowOption o) { return set & static_cast<unsigned>(o); }

// Shows an error without waiting for the user (never a modal box from inside
// a control's event handling).
void ShowShellError(QWidget* parent, const QString& text);

// Runs a control's action; errors stop here, never travelling through Qt's
// event loop, and go to report.
void RunShellGuarded(const std::function<void()>& action, const std::function<void(const QString&)>& report);

class TShellBrowser : public QObject {
  Q_OBJECT
public:
  explicit TShellBrowser(QObject* owner = nullptr);
  ~TShellBrowser() override;

  static QString VersionOf(const char* className) { return QString(className) + " V3.11"; }
  QString Version() const { return VersionOf("TShellBrowser"); }

  // The current folder: a file-system path ending in "/", or empty for a
  // virtual one. Setting a path that does not resolve to a folder throws and
  // leaves everything as it was. Empty text is the Computer folder.
  QString Folder() const { return folderText_; }
  void SetFolder(const QString& path);
  void SetFolderPath(const std::string& bytes);
  const ShellId& FolderId() const { return folderId_; }
  void SetFolderId(const ShellId& id);
  std::string FolderPath() const { return ShellNamespace::PathOf(folderId_); }
  void SetSpecialFolder(TJamShellFolder folder);
  static std::optional<ShellId> SpecialFolderId(TJamShellFolder folder);
  bool MoveToParent();
  bool BindToObject();  // enters the current object when it is a folder

  QString ObjectName() const;
  void SetObjectName(const QString& name);  // throws when not found
  const std::optional<std::string>& ObjectSegment() const { return object_; }
  void SetObjectSegment(const std::optional<std::string>& segment);
  QString DisplayName() const;
  ShellId ObjectId() const;  // absolute
  std::string ObjectPath() const;

  bool IsFolder() const;
  bool HasSubFolders();
  bool IsHidden() const;
  bool IsLink() const;
  bool CanDelete() const;
  bool IsFileSystem() const;
  int IconIndex(bool open = false) const;
  QString TypeName() const;

  bool Next();  // advances the enumeration; false at its end
  void ResetEnumeration() { enumerating_ = false; }

  // Detail columns of the current folder and their texts for the current object.
  int ColumnCount() const { return 4; }
  static QString ColumnHeader(int column);
  static Qt::Alignment ColumnAlignment(int column);
  static int ColumnWidth(int column);
  QString ColumnText(int column) const;
  static QString SizeText(std::int64_t size, bool isFolder);
  static QString ChangedText(std::int64_t mtime);

  bool InvokeCommand(const QString& verb);
  // Renames the current object without replacing anything; the new display name, or empty on failure.
  QString Rename(const QString& newName);
  QString RenameTo(const std::string& newBytes);
  QString LastError() const { return lastError_; }

  QString Filter() const { return masks_.join(';'); }
  void SetFilter(const QString& filter);
  static bool MatchesMask(const QString& name, const QString& mask);
  bool MatchesFilter(const QString& name) const;
  static bool ShowOptionsAccept(TJamShellShowOptions options, bool isHidden, bool isFolder);

  bool FileSystemOnly = false;
  std::vector<std::string> MultiObjects;  // byte names in the folder for the next command
  bool ShowHidden = false;
  bool OwnerReadOnly = false;
  bool ShowErrorMessages = true;
  bool ShowContextMenuOnTop = false;
  QWidget* ErrorParent = nullptr;

  std::function<void()> OnRename;
  std::function<void(const QString& verb, bool& execute)> OnContextMenuSelect;
  // Asked before a paste or drop replaces existing entries; true = replace.
  // Without one nothing is replaced and the clashing entries are skipped.
  std::function<bool(const QStringList& names)> AskReplace;
  // A transfer started by "paste" or a drop has finished (window thread).
  // tag: what the caller passed to StartTransfer.
  std::function<void(int tag, FileTransfer::Mode, const FileTransfer::Result&, const std::string& dest)> OnTransferDone;

  // Paths really deleted or pasted by the last command.
  const std::vector<std::string>& LastDeleted() const { return lastDeleted_; }
  const std::vector<std::string>& LastPasted() const { return lastPasted_; }
  bool LastPasteWasMove() const { return lastPasteMove_; }

  // Starts copying, moving or linking paths into a folder; false (with
  // LastError) when refused. Asks before replacing.
  bool StartTransfer(FileTransfer::Mode mode, const std::vector<std::string>& paths, const std::string& dest,
                     int tag = 0);
  enum TransferTag { kPasteTag = 1, kDropTag = 2 };
  bool TransfersRunning() const;

private:
  void fail(const QString& text) const;
  bool runVerb(const QString& verb, const std::vector<std::string>& names);

  ShellId folderId_ = ShellId::Computer();
  QString folderText_;
  std::optional<std::string> object_;
  mutable int hasSubFolders_ = -1;
  std::vector<std::string> children_;
  size_t next_ = 0;
  bool enumerating_ = false;
  QStringList masks_{"*"};
  mutable QString lastError_;
  std::vector<std::string> lastDeleted_;
  std::vector<std::string> lastPasted_;
  bool lastPasteMove_ = false;
  std::vector<std::shared_ptr<FileTransfer>> transfers_;  // shared with their progress windows
  std::map<int, QPointer<QProgressDialog>> progress_;  // by transfer serial
  int transferSerial_ = 0;
};

}  // namespace mirvanel
