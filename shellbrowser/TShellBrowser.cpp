/*
 * Keeps a cursor over the shell namespace: a current folder id plus an optional child segment, the
 * object, on which names, flags, columns and verbs act. SetFolder, SetFolderPath and
 * SetSpecialFolder all end in SetFolderId, which resets the enumeration and the object. Next walks
 * the folder's children and moves the object along them, skipping filtered ones. InvokeCommand
 * runs verbs on MultiObjects or the object, and StartTransfer runs copy and move jobs whose
 * results come back through queued calls on the window thread. Every reported error goes through
 * fail.
 */
#include "shellbrowser/TShellBrowser.h"

#include "shellbrowser/BusyCursor.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QMessageBox>
#include <QPointer>
#include <QProgressDialog>
#include <QTimer>

#include <cmath>

#include "platform/shell/ShellClipboard.h"
#include "platform/shell/ShellFileNames.h"
#include "platform/shell/ShellIconCache.h"
#include "platform/qt/DesktopHandler.h"
#include "platform/qt/ProgramTitle.h"
#include "platform/widgets/QuestionBox.h"

namespace mirvanel {

namespace NS = ShellNamespace;

namespace {

// Bytes and Text convert between shown text and the byte names the namespace uses; the
// byte-to-text direction goes through NS::Utf8Lossy.
std::string Bytes(const QString& s) { return QFile::encodeName(s).toStdString(); }
QString Text(const std::string& bytes) { return QString::fromStdString(NS::Utf8Lossy(bytes)); }

// kNoHandler and kNone both fall through to the general message after the switch.
QString OpenFailureText(OpenFailure failure) {
  switch (failure) {
    case OpenFailure::kNoTool: return "파일을 여는 프로그램(xdg-open)이 없습니다.";
    case OpenFailure::kNoFile: return "파일이 없습니다.";
    case OpenFailure::kNoAccess: return "읽을 수 없습니다.";
    case OpenFailure::kNoHandler:
    case OpenFailure::kNone: break;
  }
  return "이 형식을 여는 프로그램이 없습니다.";
}

// What the last delete put into the trash, for "undelete" from any control.
std::vector<ShellTrash::TrashedItem>& LastTrashed() {
  // This is a function-local static shared by every browser. runVerb clears it at each delete and
  // after each undelete.
  static std::vector<ShellTrash::TrashedItem> items;
  return items;
}

}  // namespace

// EShellBrowserError and any std::exception become a message for report; other thrown types pass
// through.
void RunShellGuarded(const std::function<void()>& action, const std::function<void(const QString&)>& report) {
  try {
    action();
  } catch (const EShellBrowserError& e) {
    report(e.message());
  } catch (const std::exception& e) {
    report(QString::fromLocal8Bit(e.what()));
  }
}

void ShowShellError(QWidget* parent, const QString& text) {
  // Without a parent, the box goes over the active window. With no window at all, the text only
  // reaches the log.
  if (!parent) parent = QApplication::activeWindow();
  if (!parent) {
    qWarning("%s", qPrintable(text));
    return;
  }
  // The box is non-modal and deleted on close, so the caller returns at once instead of waiting
  // for the user.
  auto* box = new QMessageBox(QMessageBox::Warning, QString::fromUtf8(kProgramTitle), text,
                              QMessageBox::Ok, parent);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setModal(false);
  box->show();
}

TShellBrowser::TShellBrowser(QObject* owner) : QObject(owner) {}

TShellBrowser::~TShellBrowser() {
  // Every job is told to cancel before the list is released, so the waits that follow stay short.
  for (auto& t : transfers_) t->cancel();
  transfers_.clear();  // joins; each stops at its next block
}

void TShellBrowser::fail(const QString& text) const {
  // lastError_ is set even when no box is shown, so callers can still read why an operation
  // failed.
  lastError_ = text;
  if (ShowErrorMessages) ShowShellError(ErrorParent, text);
}

void TShellBrowser::SetFolder(const QString& path) {
  // A request for the folder already shown does nothing. An empty path is never treated as the
  // same folder and goes on to Parse.
  if (!path.isEmpty() && path == folderText_) return;
  std::optional<ShellId> id = NS::Parse(Bytes(path));
  // A path that does not parse and a path naming a file end in the same error.
  if (!id || !NS::Info(*id).isFolder) throw EShellBrowserError("Cannot Find Folder: " + path);
  SetFolderId(*id);
}

void TShellBrowser::SetFolderPath(const std::string& bytes) {
  std::optional<ShellId> id = NS::Parse(bytes);
  if (!id || !NS::Info(*id).isFolder) throw EShellBrowserError("Cannot Find Folder: " + Text(bytes));
  SetFolderId(*id);
}

void TShellBrowser::SetFolderId(const ShellId& id) {
  ShellItemInfo info = NS::Info(id);
  // Existence is checked here too, because ids built by MoveToParent or BindToObject were never
  // parsed.
  if (!info.exists || !info.isFolder)
    throw EShellBrowserError("ShellBrowser.SetFolderIDList: Desktop.BindToObject: Could not get Folder");
  folderId_ = id;
  // Changing folder abandons any enumeration in progress, clears the object and forgets the cached
  // subfolder answer.
  enumerating_ = false;
  object_.reset();
  hasSubFolders_ = -1;
  std::string path = NS::PathOf(id);
  // folderText_ gets a trailing slash, so /home/a becomes "/home/a/". The root stays "/", and an
  // id with no path gives empty text.
  folderText_ = path.empty() ? QString() : Text(path == "/" ? path : path + "/");
}

std::optional<ShellId> TShellBrowser::SpecialFolderId(TJamShellFolder folder) {
  switch (folder) {
    case TJamShellFolder::SF_DESKTOP: return ShellId::Desktop();
    case TJamShellFolder::SF_DRIVES:
    case TJamShellFolder::SF_FILESYSTEMFOLDER: return ShellId::Computer();
    case TJamShellFolder::SF_PERSONAL: return ShellId::Home();
    default: return std::nullopt;  // no recycle bin or network places here
  }
}

void TShellBrowser::SetSpecialFolder(TJamShellFolder folder) {
  std::optional<ShellId> id = SpecialFolderId(folder);
  // The message names no folder, because the enum value has no path to show.
  if (!id) throw EShellBrowserError("Cannot Find Folder: ");
  SetFolderId(*id);
}

bool TShellBrowser::MoveToParent() {
  // The desktop is the top. Elsewhere, the old folder becomes the object in its parent, so from
  // /home/a the browser lands on /home with a selected.
  if (folderId_.isDesktop()) return false;
  ShellId child = folderId_;
  SetFolderId(folderId_.parent());
  object_ = child.last();
  return true;
}

bool TShellBrowser::BindToObject() {
  // This needs an object that is a folder. A throwing SetFolderId becomes false, and the browser
  // stays on its old folder, since the throw comes before anything is assigned.
  if (!object_ || !IsFolder()) return false;
  try {
    SetFolderId(ObjectId());
  } catch (const EShellBrowserError&) {
    return false;
  }
  return true;
}

// With no object, ObjectId stands for the folder itself, while ObjectPath is empty rather than the
// folder's path.
ShellId TShellBrowser::ObjectId() const { return object_ ? folderId_.child(*object_) : folderId_; }
std::string TShellBrowser::ObjectPath() const { return object_ ? NS::PathOf(ObjectId()) : std::string(); }

QString TShellBrowser::ObjectName() const {
  if (!object_) return {};
  // A segment without a slash is a plain name. A segment with one is a special entry: the home
  // segment shows its base name, and any other shows its path with a trailing slash.
  if (object_->find('/') == std::string::npos) return Text(*object_);
  std::string path = NS::PathOf(ObjectId());
  if (path.empty()) return {};
  if (object_ == std::string(ShellId::kHome)) return Text(NS::BaseName(path));
  return Text(path == "/" ? path : path + "/");  // a volume, as its root folder
}

void TShellBrowser::SetObjectSegment(const std::optional<std::string>& segment) {
  object_ = segment;
  // Any change of object forgets the cached subfolder answer, since it belongs to the object.
  hasSubFolders_ = -1;
}

void TShellBrowser::SetObjectName(const QString& rawName) {
  if (rawName.isEmpty()) {
    SetObjectSegment(std::nullopt);
    return;
  }
  QString name = rawName;
  // One trailing slash is dropped, so "/tmp/" names tmp. "/" alone stays and selects the root as a
  // child of the computer node.
  if (name.size() > 1 && name.endsWith('/')) name.chop(1);
  if (name == "/") {
    SetFolderId(ShellId::Computer());
    SetObjectSegment(std::string("/"));
    return;
  }
  // The name is split at its last slash: the part before becomes the folder, and the rest is
  // looked up there. For example, /usr/bin gives folder /usr and name bin, and /usr gives folder /
  // and name usr.
  if (name.contains('/')) {
    int cut = name.lastIndexOf('/');
    SetFolder(cut == 0 ? QString("/") : name.left(cut));
    SetObjectName(name.mid(cut + 1));
    return;
  }
  const std::string bytes = Bytes(name);
  // Each child is tried against its bytes, its shown name, its full path and its display name. The
  // first child that matches any of them wins.
  for (const auto& child : NS::Children(folderId_, true)) {
    // Names are compared exactly: on Linux "a" and "A" are two different files.
    if (child == bytes || Text(child) == name || Text(NS::PathOf(folderId_.child(child))) == name ||
        QString::fromStdString(NS::DisplayName(folderId_.child(child))) == name) {
      SetObjectSegment(child);
      return;
    }
  }
  throw EShellBrowserError("Error! Cannot find Object \"" + name + "\" in Folder \"" + folderText_ + "\"");
}

QString TShellBrowser::DisplayName() const {
  QString name = QString::fromStdString(NS::DisplayName(ObjectId()));
  // Falls back to ObjectName when the namespace gives no display name.
  return name.isEmpty() ? ObjectName() : name;
}

bool TShellBrowser::IsFolder() const { return NS::Info(ObjectId()).isFolder; }
bool TShellBrowser::IsHidden() const { return NS::Info(ObjectId()).isHidden; }
bool TShellBrowser::IsLink() const { return NS::Info(ObjectId()).isLink; }
bool TShellBrowser::IsFileSystem() const { return NS::Info(ObjectId()).isFileSystem; }
bool TShellBrowser::CanDelete() const {
  ShellId id = ObjectId();
  // Only an existing object deeper than two id items can be deleted, so the folder itself and
  // entries at the top two levels are refused.
  return object_ && id.items.size() > 2 && NS::Info(id).exists;
}

bool TShellBrowser::HasSubFolders() {
  // -1 means not yet asked. The answer is then cached as 0 or 1 until the object or folder
  // changes.
  if (hasSubFolders_ < 0) hasSubFolders_ = NS::HasSubFolders(ObjectId(), ShowHidden) ? 1 : 0;
  return hasSubFolders_ == 1;
}

int TShellBrowser::IconIndex(bool open) const { return ShellIconCache::instance().iconIndex(ObjectId(), open); }
QString TShellBrowser::TypeName() const { return ShellIconCache::instance().typeName(ObjectId()); }

void TShellBrowser::SetFilter(const QString& filter) {
  // Masks are split at semicolons and trimmed, so "*.png; *.jpg" gives two masks. An empty filter
  // becomes "*", which every name matches.
  masks_ = filter.split(';', Qt::SkipEmptyParts);
  for (auto& m : masks_) m = m.trimmed();
  if (masks_.isEmpty()) masks_ << "*";
}

// Both sides are case-folded, so *.PNG matches photo.png. ? matches any one character, and *
// matches any run, including none.
bool TShellBrowser::MatchesMask(const QString& name, const QString& mask) {
  // Iterative wildcard match with one backtrack point: linear enough for names.
  const QString n = name.toCaseFolded(), m = mask.toCaseFolded();
  qsizetype i = 0, j = 0, star = -1, mark = 0;
  while (i < n.size()) {
    if (j < m.size() && (m[j] == '?' || (m[j] != '*' && m[j] == n[i]))) {
      ++i;
      ++j;
    } else if (j < m.size() && m[j] == '*') {
      star = j++;
      mark = i;
    } else if (star >= 0) {
      j = star + 1;
      i = ++mark;
    } else {
      return false;
    }
  }
  while (j < m.size() && m[j] == '*') ++j;
  // Once the name is used up, only trailing stars may be left in the mask: "abc" matches "abc*"
  // but not "abcd".
  return j == m.size();
}

// A name passes if any mask matches; with the default "*", every name does.
bool TShellBrowser::MatchesFilter(const QString& name) const {
  for (const auto& m : masks_)
    if (MatchesMask(name, m)) return true;
  return false;
}

bool TShellBrowser::ShowOptionsAccept(TJamShellShowOptions options, bool isHidden, bool isFolder) {
  // Hidden entries need soShowHidden and non-folders need soShowFiles. Folders that are not hidden
  // always pass.
  if (isHidden && !Has(options, TJamShellShowOption::soShowHidden)) return false;
  // Neither a network neighbourhood nor a recycle bin exists in this namespace.
  if (!isFolder && !Has(options, TJamShellShowOption::soShowFiles)) return false;
  return true;
}

bool TShellBrowser::Next() {
  // The first call reads the folder's children once. Later calls continue from next_.
  if (!enumerating_) {
    children_ = NS::Children(folderId_, ShowHidden);
    next_ = 0;
    enumerating_ = true;
  }
  while (next_ < children_.size()) {
    const std::string& seg = children_[next_++];
    ShellItemInfo info = NS::Info(folderId_.child(seg));
    // Skipped: children gone since the list was read, non-file-system entries when FileSystemOnly
    // is set, and files whose name fails the filter. Folders are never filtered by mask.
    if (!info.exists) continue;
    if (FileSystemOnly && !info.isFileSystem) continue;
    if (!info.isFolder && !MatchesFilter(Text(seg))) continue;
    SetObjectSegment(seg);
    return true;
  }
  // At the end the flag resets, so the next call starts a fresh read of the folder.
  enumerating_ = false;
  return false;
}

QString TShellBrowser::ColumnHeader(int column) {
  static const char* names[] = {"Name", "Size", "Type", "Changed"};
  // There are four columns: name, size, type and changed. Any other index gives an empty header,
  // and ColumnWidth gives 0.
  return column >= 0 && column < 4 ? names[column] : QString();
}

Qt::Alignment TShellBrowser::ColumnAlignment(int column) {
  // Only the size column is right-aligned.
  return column == 1 ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter;
}

int TShellBrowser::ColumnWidth(int column) {
  static const int widths[] = {150, 60, 120, 100};
  return column >= 0 && column < 4 ? widths[column] : 0;
}

QString TShellBrowser::SizeText(std::int64_t size, bool isFolder) {
  if (isFolder) return {};
  // Any file of 1 to 1023 bytes shows as 1 KB. Larger sizes round to the nearest KB, so 1536 bytes
  // shows 2 KB, and 0 bytes shows 0 KB.
  if (size > 0 && size < 1024) size = 1024;
  const qlonglong kb = static_cast<qlonglong>(std::llround(static_cast<double>(size) / 1024.0));
  return QLocale().toString(kb) + " KB";
}

QString TShellBrowser::ChangedText(std::int64_t mtime) {
  // 0 is taken as no time and shows blank. Other times use the locale's short date and time
  // formats.
  if (mtime == 0) return {};
  QDateTime t = QDateTime::fromSecsSinceEpoch(mtime);
  QLocale l;
  return l.toString(t.date(), QLocale::ShortFormat) + " " + l.toString(t.time(), QLocale::ShortFormat);
}

QString TShellBrowser::ColumnText(int column) const {
  ShellId id = ObjectId();
  switch (column) {
    case 0: return DisplayName();
    case 1: {
      ShellItemInfo info = NS::Info(id);
      // Size shows only for file-system entries, and SizeText leaves it blank for folders.
      return info.isFileSystem ? SizeText(info.size, info.isFolder) : QString();
    }
    case 2: return TypeName();
    case 3: return ChangedText(NS::Info(id).mtime);
    default: return {};
  }
}

QString TShellBrowser::Rename(const QString& newName) { return RenameTo(Bytes(newName)); }

QString TShellBrowser::RenameTo(const std::string& newBytes) {
  // Renaming needs an object in the file system, inside a folder whose id has at least two items.
  if (!object_ || !IsFileSystem() || folderId_.items.size() < 2) {
    fail("이 항목은 이름을 바꿀 수 없습니다.");
    return {};
  }
  // An empty reason means success. The object then follows the new name, so DisplayName describes
  // the renamed entry.
  std::string why = ShellFileNames::RenameNoReplace(FolderPath(), *object_, newBytes);
  if (!why.empty()) {
    fail(QString("\"%1\"의 이름을 \"%2\"(으)로 바꿀 수 없습니다: %3").arg(Text(*object_), Text(newBytes), Text(why)));
    return {};
  }
  SetObjectSegment(newBytes);
  return DisplayName();
}

bool TShellBrowser::TransfersRunning() const {
  // True while any job has not finished. Finished jobs stay in the list until the next
  // StartTransfer.
  for (auto& t : transfers_)
    if (!t->finished()) return true;
  return false;
}

bool TShellBrowser::StartTransfer(FileTransfer::Mode mode, const std::vector<std::string>& paths,
                                  const std::string& dest, int tag) {
  std::vector<std::string> sources;
  for (const auto& p : paths) {
    // A single refused source stops the whole request before anything starts.
    std::string why = FileTransfer::Refusal(p, dest);
    if (!why.empty()) {
      fail(Text(why));
      return false;
    }
    sources.push_back(p);
  }
  if (sources.empty()) return false;
  bool replace = false;
  // All clashing names are asked about in one question, answered by AskReplace if it is set and by
  // a Yes/No box otherwise. A no drops the clashing sources and keeps the rest.
  std::vector<std::string> clashes = FileTransfer::Conflicts(sources, dest);
  if (!clashes.empty()) {
    QStringList names;
    for (auto& c : clashes) names << Text(NS::BaseName(c));
    replace = AskReplace ? AskReplace(names)
                         : AskYesNo(ErrorParent, QString::fromUtf8(kProgramTitle),
                                    "이미 있는 항목을 바꾸시겠습니까?\n" + names.join('\n'), DefaultAnswer::No);
    if (!replace) {
      for (auto& c : clashes) std::erase(sources, c);
      if (sources.empty()) return false;
    }
  }
  // Finished jobs are collected here, on the window thread, never by themselves.
  std::erase_if(transfers_, [](auto& t) { return t->finished(); });
  auto job = std::make_shared<FileTransfer>(mode, sources, dest, replace);
  QPointer<QProgressDialog> progress;
  // Without ErrorParent there is no progress window, and the job runs unseen.
  if (ErrorParent) {
    // Shown only when the job takes a while; Cancel stops it at the next block.
    progress = new QProgressDialog(mode == FileTransfer::Mode::Move ? "파일을 옮기는 중..." : "파일을 복사하는 중...",
                                   "취소", 0, 1000, ErrorParent);
    progress->setWindowModality(Qt::NonModal);
    progress->setMinimumDuration(700);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    std::weak_ptr<FileTransfer> weak = job;
    connect(progress, &QProgressDialog::canceled, progress, [weak] {
      if (auto j = weak.lock()) j->cancel();
    });
    auto* tick = new QTimer(progress);
    // The timer belongs to the dialog, so it stops with it. The weak pointer keeps the dialog from
    // holding the job alive.
    connect(tick, &QTimer::timeout, progress, [weak, progress] {
      auto j = weak.lock();
      if (!j || !progress) return;
      const auto total = j->bytesTotal();
      // The bar counts thousandths of the bytes: 250 of 1000 bytes done shows 250. With no known
      // total it stays at 0.
      progress->setValue(total > 0 ? static_cast<int>(j->bytesDone() * 1000 / total) : 0);
    });
    tick->start(200);
  }
  // The destructor joins every job, so `this` outlives the worker; an event
  // still queued when the browser goes is dropped with it.
  // The worker gets plain values only; the window belongs to the window thread.
  const int key = ++transferSerial_;
  // The dialog is kept under a serial key so the finishing call can close it. The QPointer turns
  // null if the dialog was deleted first.
  progress_[key] = progress;
  job->start([mode, dest, tag, this, key](const FileTransfer::Result& result) {
    // The worker's callback only queues a call. On the window thread, that call deletes the
    // dialog, runs OnTransferDone and reports the first failure, if any.
    QMetaObject::invokeMethod(
        this,
        [this, mode, dest, tag, result, key] {
          auto it = progress_.find(key);
          if (it != progress_.end()) {
            if (it->second) it->second->deleteLater();
            progress_.erase(it);
          }
          if (OnTransferDone) OnTransferDone(tag, mode, result, dest);
          if (!result.failed.empty()) fail(Text(result.failed.front()));
        },
        Qt::QueuedConnection);
  });
  // The job is kept so the destructor can cancel it, and the next StartTransfer can drop it once
  // finished.
  transfers_.push_back(std::move(job));
  return true;
}

bool TShellBrowser::InvokeCommand(const QString& rawVerb) {
  // An empty verb means "default". The checks below compare verbs without case, and runVerb gets
  // the verb in lower case.
  QString verb = rawVerb.isEmpty() ? QString("default") : rawVerb;
  lastDeleted_.clear();  // reports the last command only
  if (OnContextMenuSelect) {
    bool execute = true;
    OnContextMenuSelect(verb, execute);
    if (!execute) return false;
  }
  // MultiObjects is used once and emptied; without it, the single object is the target.
  std::vector<std::string> names = MultiObjects;
  MultiObjects.clear();
  if (names.empty() && object_) names.push_back(*object_);
  // Only paste and undelete may run with no target.
  if (names.empty() && verb.compare("paste", Qt::CaseInsensitive) != 0 &&
      verb.compare("undelete", Qt::CaseInsensitive) != 0)
    return false;
  // A lone delete target is checked with CanDelete, which looks at the object, not at the name in
  // the list.
  if (verb.compare("delete", Qt::CaseInsensitive) == 0 && names.size() == 1 && !CanDelete()) return false;
  BusyCursor busy;
  return runVerb(verb.toLower(), names);
}

bool TShellBrowser::runVerb(const QString& verb, const std::vector<std::string>& names) {
  std::vector<std::string> paths;
  // Names become full paths, and those without a path are left out, so a verb can get fewer paths
  // than names.
  for (const auto& n : names) {
    std::string p = NS::PathOf(folderId_.child(n));
    if (!p.empty()) paths.push_back(p);
  }
  if (verb == "rename") {
    if (!OnRename) return false;
    OnRename();
    return true;
  }
  if (verb == "default" || verb == "open") {
    // Handed over now; what the desktop could not open is told once it knows.
    for (const auto& p : paths)
      DesktopHandler::Open(p, this, [this, p](OpenFailure failure) {
        fail("열 수 없습니다:\n" + Text(p) + ": " + OpenFailureText(failure));
      });
    // Returns true as soon as anything was handed over, whether or not it opens.
    return !paths.empty();
  }
  if (verb == "delete") {
    // Each delete replaces the record of the last one, both lastDeleted_ and the shared trash
    // list.
    lastDeleted_.clear();
    LastTrashed().clear();
    QStringList errors;
    for (const auto& p : paths) {
      ShellTrash::TrashedItem item;
      std::string why = ShellTrash::MoveToTrash(p, &item);
      if (why.empty()) {
        lastDeleted_.push_back(p);
        LastTrashed().push_back(item);
      } else {
        errors << Text(p) + ": " + Text(why);
      }
    }
    if (!errors.isEmpty()) fail("휴지통으로 옮길 수 없습니다:\n" + errors.join('\n'));
    // Succeeds only when every path was trashed and at least one was.
    return errors.isEmpty() && !lastDeleted_.empty();
  }
  if (verb == "undelete") {
    QStringList errors;
    bool any = false;
    // Restores what the latest delete trashed, then forgets it whatever happened, so a second
    // undelete finds nothing.
    for (const auto& item : LastTrashed()) {
      std::string why = ShellTrash::Restore(item);
      if (why.empty()) any = true;
      else errors << Text(item.originalPath) + ": " + Text(why);
    }
    LastTrashed().clear();
    if (!errors.isEmpty()) fail("되살릴 수 없습니다:\n" + errors.join('\n'));
    return any;
  }
  if (verb == "copy" || verb == "cut") {
    if (paths.empty()) return false;
    // cut marks the clipboard entries for moving; the files stay where they are until a paste.
    ShellClipboard::Put(paths, verb == "cut");
    return true;
  }
  if (verb == "paste") {
    bool cut = false;
    std::vector<std::string> sources = ShellClipboard::Take(&cut);
    if (sources.empty()) return false;
    std::string dest = FolderPath();
    // Pasting onto a single selected folder pastes into it. Otherwise the paste goes into the
    // current folder.
    if (names.size() == 1 && NS::Info(folderId_.child(names[0])).isFolder) dest = NS::PathOf(folderId_.child(names[0]));
    if (dest.empty()) return false;
    lastPasted_ = sources;
    lastPasteMove_ = cut;
    return StartTransfer(cut ? FileTransfer::Mode::Move : FileTransfer::Mode::Copy, sources, dest, kPasteTag);
  }
  if (verb == "link") {
    std::string dest = FolderPath();
    bool ok = !paths.empty() && !dest.empty();
    for (const auto& p : paths) {
      // Each link is a symbolic link in the current folder named "Link to " plus the target's base
      // name. One failure makes the result false, but the rest are still tried.
      std::string target = NS::Join(dest, "Link to " + NS::BaseName(p));
      if (symlink(p.c_str(), target.c_str()) != 0) ok = false;
    }
    if (!ok) fail("바로 가기를 만들 수 없습니다.");
    return ok;
  }
  if (verb == "properties") {
    QStringList lines;
    // Each target gets its own block, separated by a blank line. The size line is left out for
    // folders.
    for (const auto& n : names) {
      ShellId id = folderId_.child(n);
      ShellItemInfo info = NS::Info(id);
      lines << "이름: " + QString::fromStdString(NS::DisplayName(id));
      lines << "종류: " + ShellIconCache::instance().typeName(id);
      lines << "위치: " + folderText_;
      if (!info.isFolder) lines << "크기: " + QLocale().toString(static_cast<qlonglong>(info.size)) + " 바이트";
      lines << "수정한 날짜: " + ChangedText(info.mtime);
      lines << "";
    }
    auto* box = new QMessageBox(QMessageBox::Information, "속성", lines.join('\n'), QMessageBox::Ok, ErrorParent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    // With no parent, the box is deleted unshown and the verb returns false.
    if (ErrorParent) box->show();
    else delete box;  // nothing to show it over
    return ErrorParent != nullptr;
  }
  // Unknown verbs do nothing and return false.
  return false;
}

}  // namespace mirvanel
