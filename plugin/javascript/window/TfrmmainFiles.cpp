// Tabs, script files and the script list.
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>

#include <Qsci/qsciscintilla.h>

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>

#include "common/PluginInterfaces.h"
#include "platform/FileIO.h"
#include "platform/Folders.h"
#include "platform/TextCodec.h"
#include "platform/qt/DesktopHandler.h"
#include "platform/qt/QtMessageTarget.h"
#include "plugin/javascript/core/IncludeMap.h"
#include "plugin/javascript/core/ScriptMessages.h"
#include "plugin/javascript/util/ScriptService.h"
#include "plugin/javascript/window/Tfrmmain.h"
#include "Tframeedit.h"

namespace mirvanel::zentrava {

namespace {

// The text a new document starts with; NewDocument sets it and then clears the modified flag, so
// an untouched template never triggers the changed-content question.
const char* const kTemplate =
    "\r\nplug_zentrava = {\r\n\r\n  name : '',\r\n  description : '',\r\n\r\n  init: function (jsblog) {\r\n"
    "    return;\r\n  },\r\n\r\n};";
const char* const kScriptFilter = "자바스크립트 파일 (*.js)";
const char* const kUnknownInfo = "정보를 확인할 수 없습니다.";
const char* const kChangedQuestion = "현재 내용이 변경되었습니다. 그냥 무시 하시겠습니까?";

// A listed script, handed from the reading thread while it waits.
constexpr unsigned kListItem = 3001;
// Lives on the reading thread's stack; the window thread reads it only inside the kListItem
// handler, which runs while send waits, so the pointer passed in wParam is valid only there.
struct ListItem {
  std::string path;
  ScriptInfo info;
};

// Everything before the last '/', e.g. "/s/a.js" gives "/s"; a path with no slash gives an empty
// string, which is what an unsaved tab passes on to IncludeMap::Resolve.
std::string FolderOf(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Counterpart of FolderOf: "/s/a.js" gives "a.js", and a path with no slash comes back whole.
std::string BaseName(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The *.js files of a folder by name; names starting with "." and folders skipped.
void ListScripts(const std::string& folder, std::map<std::string, std::string>& out) {
  std::error_code ec;
  // The error_code overload yields no entries for a missing or unreadable folder, so a user who
  // has never saved a script simply adds nothing.
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    std::string name = entry.path().filename().string();
    // Four characters is the shortest name that can end in ".js" with something before it; ".js"
    // alone is also caught by the leading-dot test.
    if (name.empty() || name[0] == '.' || name.size() < 4) continue;
    std::string ext = name.substr(name.size() - 3);
    // The extension is lowercased so "A.JS" is listed too.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::error_code e;
    if (ext != ".js" || entry.is_directory(e)) continue;
    // emplace keeps an existing key, and Reload lists the user folder before the shipped one, so a
    // user's "x.js" hides a shipped "x.js"; the map also orders the names byte-wise.
    out.emplace(name, entry.path().string());  // the first folder listed wins
  }
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

// qobject_cast gives null for an out-of-range index or a page that is not a Tframeedit.
Tframeedit* Tfrmmain::Frame(int index) const { return qobject_cast<Tframeedit*>(PageControl1_->widget(index)); }
Tframeedit* Tfrmmain::CurrentFrame() const { return qobject_cast<Tframeedit*>(PageControl1_->currentWidget()); }
int Tfrmmain::TabCount() const { return PageControl1_->count(); }

// indexOf is -1 for a frame no longer in the tabs, e.g. one closed but awaiting deleteLater, and
// then nothing changes.
void Tfrmmain::UpdateTabCaption(Tframeedit* frame) {
  int index = PageControl1_->indexOf(frame);
  if (index < 0) return;
  // A trailing asterisk marks unsaved changes; the connection made in AddTab keeps it current.
  PageControl1_->setTabText(index, frame->Caption() + (frame->IsModified() ? "*" : ""));
}

// Every tab is made here, so each gets the shared proposals and both connections; the new frame is
// not made current, which callers do themselves.
Tframeedit* Tfrmmain::AddTab() {
  auto* frame = new Tframeedit(PageControl1_);
  frame->SetProposals(proposals_.get());
  PageControl1_->addTab(frame, frame->Caption());
  // The window is the connection's context, so the lambda is dropped when either the frame or the
  // window is destroyed.
  connect(frame, &Tframeedit::modificationChanged, this, [this, frame] { UpdateTabCaption(frame); });
  connect(frame, &Tframeedit::editorMenuRequested, this, &Tfrmmain::ShowEditorMenu);
  return frame;
}

// The new tab has to be current first because NewDocument works on CurrentFrame().
void Tfrmmain::NewTab() {
  Tframeedit* frame = AddTab();
  PageControl1_->setCurrentWidget(frame);
  NewDocument();
}

// Resets the current tab to an unnamed document holding the template, without asking even when it
// has unsaved edits.
void Tfrmmain::NewDocument() {
  Tframeedit* frame = CurrentFrame();
  if (!frame) return;
  frame->ClearErrorLine();
  frame->SetFileName(QByteArray());
  frame->SynEdit1()->setText(QString::fromUtf8(kTemplate));
  frame->SetModified(false);
  UpdateTabCaption(frame);
}

void Tfrmmain::CloseTab() {
  Tframeedit* frame = CurrentFrame();
  if (!frame) return;
  // Declining keeps the tab; after a yes the tab still stays when it is the last one.
  if (frame->IsModified() && !AskYesNo(QString::fromUtf8(kChangedQuestion), DefaultAnswer::Yes)) return;
  if (TabCount() <= 1) return;
  PageControl1_->removeTab(PageControl1_->indexOf(frame));
  // Clears the run's tab so ShowError will not bring back a page about to be deleted; the QPointer
  // itself would only turn null once deleteLater has run.
  if (frame == runFrame_) runFrame_ = nullptr;
  frame->deleteLater();
}

void Tfrmmain::NextTab() {
  if (TabCount() == 0) return;
  // Wraps from the last tab to the first, e.g. index 2 of 3 tabs goes to 0.
  PageControl1_->setCurrentIndex((PageControl1_->currentIndex() + 1) % TabCount());
}

// Replaces the frame's text and name without asking; callers such as OpenFile ask first when
// needed.
void Tfrmmain::LoadInto(Tframeedit* frame, const std::string& path) {
  std::string bytes;
  ReadWholeFile(path, bytes);
  frame->ClearErrorLine();
  frame->SetFileName(QByteArray::fromStdString(path));
  frame->SynEdit1()->setText(QString::fromStdString(FromExchangeText(bytes)));
  // Loaded text counts as unmodified, so the caption loses its asterisk.
  frame->SetModified(false);
  UpdateTabCaption(frame);
  frame->SynEdit1()->setFocus();
}

bool Tfrmmain::OpenFile(const std::string& path) {
  std::error_code ec;
  // A missing path or a directory fails with a message; the error_code overload keeps the check
  // from throwing.
  if (!std::filesystem::is_regular_file(path, ec)) {
    ErrorBox(QString::fromUtf8("%1 파일이 없습니다.").arg(Q(path)));
    return false;
  }
  // Paths are compared as exact strings, so a tab is reused only when it holds the same spelling
  // of the path.
  for (int i = 0; i < TabCount(); ++i)
    if (Frame(i)->FileName().toStdString() == path) {
      PageControl1_->setCurrentIndex(i);
      return true;
    }
  // The current tab is reused; a new one is added only when there are no tabs at all.
  Tframeedit* frame = CurrentFrame();
  if (!frame) frame = AddTab();
  // On a no the file is not opened and false is returned, so LoadFile does not store its folder.
  if (frame->IsModified() && !AskYesNo(QString::fromUtf8(kChangedQuestion), DefaultAnswer::Yes)) return false;
  LoadInto(frame, path);
  return true;
}

// Unlike OpenFile it never replaces the current tab's content and never asks: a new tab takes the
// file, and a missing file gives null with no message.
Tframeedit* Tfrmmain::ShowFileInTab(const std::string& path) {
  for (int i = 0; i < TabCount(); ++i)
    if (Frame(i)->FileName().toStdString() == path) {
      PageControl1_->setCurrentIndex(i);
      return Frame(i);
    }
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return nullptr;
  Tframeedit* frame = AddTab();
  PageControl1_->setCurrentWidget(frame);
  LoadInto(frame, path);
  return frame;
}

void Tfrmmain::OpenSelected() {
  QTreeWidgetItem* item = ListView1_->currentItem();
  if (!item) return;
  // AddListItem keeps the full path as bytes in column 0's UserRole.
  OpenFile(item->data(0, Qt::UserRole).toByteArray().toStdString());
}

void Tfrmmain::DeleteSelected() {
  QList<QTreeWidgetItem*> items = ListView1_->selectedItems();
  // One question covers the whole selection.
  if (items.isEmpty() || !AskYesNo(QString::fromUtf8("정말 삭제 하시겠습니까?"), DefaultAnswer::Yes)) return;
  // An item stays when its file could not go (a shipped script in the
  // read-only program folder).
  for (QTreeWidgetItem* item : items) {
    std::error_code ec;
    std::string path = item->data(0, Qt::UserRole).toByteArray().toStdString();
    // Deleting the item also takes it out of the tree; a file already gone from disk counts as
    // deleted.
    if (std::filesystem::remove(path, ec) || !std::filesystem::exists(path, ec)) delete item;
  }
}

// Reads the include name on the caret's line, resolves it against the current file's folder and
// shows that file in a tab.
void Tfrmmain::OpenIncludeAtCaret() {
  Tframeedit* frame = CurrentFrame();
  if (!frame) return;
  // line starts at -1 so a failed position query leaves nothing to read.
  int line = -1, index = 0;
  frame->SynEdit1()->getCursorPosition(&line, &index);
  if (line < 0) return;
  auto name = IncludeMap::IncludeName(frame->SynEdit1()->text(line).toStdString());
  if (!name || name->empty()) return;
  auto path = IncludeMap::Resolve(FolderOf(frame->FileName().toStdString()), *name);
  if (!path) return;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(*path, ec)) {
    ErrorBox(QString::fromUtf8("%1 파일이 없습니다.").arg(Q(*path)));
    return;
  }
  ShowFileInTab(*path);
}

bool Tfrmmain::SaveTo(Tframeedit* frame, const std::string& path) {
  struct stat st;
  // An existing file keeps its permission bits (07777 drops the file-type bits); a new file gets
  // 0644.
  mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0644;
  // Cleared so only an errno set by the write is reported; a failure that sets none is shown with
  // EIO's text.
  errno = 0;
  if (!WriteFileAtomic(path, frame->SynEdit1()->text().toStdString(), mode)) {
    int error = errno;
    ErrorBox(QString::fromUtf8("%1 파일을 저장할 수 없습니다. (%2)")
                 .arg(Q(path), QString::fromLocal8Bit(std::strerror(error ? error : EIO))));
    return false;
  }
  frame->SetModified(false);
  UpdateTabCaption(frame);
  panels_[1]->setText(QString::fromUtf8("저장했습니다."));
  return true;
}

bool Tfrmmain::Save() {
  Tframeedit* frame = CurrentFrame();
  if (!frame) return false;
  // An unnamed tab goes through the save dialog.
  if (frame->FileName().isEmpty()) return SaveAs();
  return SaveTo(frame, frame->FileName().toStdString());
}

bool Tfrmmain::SaveAs() {
  Tframeedit* frame = CurrentFrame();
  if (!frame) return false;
  // New scripts go to the user's own folder: the shipped one is read-only.
  std::string folder = context_.UserScriptFolder();
  // Creates the user folder, owner-only, before the dialog starts in it.
  ForceFolders(folder, 0700);
  QString initial = frame->FileName().isEmpty() ? Q(folder) : Q(frame->FileName().toStdString());
  QFileDialog dialog(this, QString::fromUtf8("다른이름으로 저장"), initial, QString::fromUtf8(kScriptFilter));
  dialog.setObjectName("SaveDialog1");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  // A name typed without a suffix gets ".js", e.g. "tool" becomes "tool.js".
  dialog.setDefaultSuffix("js");
  if (!frame->FileName().isEmpty()) dialog.selectFile(initial);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  std::string path = dialog.selectedFiles().first().toStdString();
  // The name is taken only after a successful write, so a failed save leaves the tab's file name
  // as it was; the second caption update shows the new name.
  if (!SaveTo(frame, path)) return false;
  frame->SetFileName(QByteArray::fromStdString(path));
  UpdateTabCaption(frame);
  return true;
}

void Tfrmmain::LoadFile() {
  char buffer[kReadStringBufferSize] = {};
  // With no host nothing is read or stored, and the dialog opens in the plugin folder.
  if (context_.host) context_.host->ReadString(kSection, "lastdir", buffer, "");
  QString folder = QString::fromUtf8(buffer);
  if (folder.isEmpty()) folder = Q(context_.PluginFolder());
  QFileDialog dialog(this, QString::fromUtf8("파일 불러오기"), folder, QString::fromUtf8(kScriptFilter));
  dialog.setObjectName("OpenDialog1");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setFileMode(QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  std::string path = dialog.selectedFiles().first().toStdString();
  // The folder is stored only after OpenFile succeeded, so a declined question or missing file
  // keeps the earlier one.
  if (OpenFile(path) && context_.host) context_.host->WriteString(kSection, "lastdir", FolderOf(path).c_str());
}

void Tfrmmain::ShowManual() {
  std::string path = context_.ShippedScriptFolder() + "/메뉴얼.txt";
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    ErrorBox(QString::fromUtf8("%1 파일이 없습니다.").arg(Q(BaseName(path))));
    return;
  }
  DesktopHandler::Open(path);
}

void Tfrmmain::SetMemoryLimit() {
  bool ok = false;
  QString text = QInputDialog::getText(this, QString::fromUtf8("자바스트립트 최대메모리 지정"),
                                       QString::fromUtf8("최대메모리는? (byte)"), QLineEdit::Normal,
                                       QString::number(jsmaxmemory_), &ok);
  if (!ok) return;
  bool number = false;
  int value = text.trimmed().toInt(&number);
  // Input that is not a whole number resets the limit to 100000, e.g. "abc" gives 100000 and "
  // 5000 " gives 5000; a negative value is kept and passed as 0 by Run and Reload.
  jsmaxmemory_ = number ? value : 100000;
}

void Tfrmmain::ToggleOutputAtBottom() {
  memo1display_ = !memo1display_;
  LayOut();
}

void Tfrmmain::ToggleList() {
  // The height is recorded only while the list is still visible, and is at least 30; a splitter
  // with no sizes gives 0 and so 30.
  if (listview1visible_) listviewheight_ = std::max(30, splitter1_->sizes().value(0));
  listview1visible_ = !listview1visible_;
  LayOut();
}

void Tfrmmain::ToggleLoginWarning() { warnlogin_ = !warnlogin_; }
void Tfrmmain::ToggleRunWarning() { showalert_ = !showalert_; }

// The cancel flag is set first so the loop and ReadScriptInfo can stop early; the join waits for
// the thread, and the flags are cleared only after it has ended, ready for the next Reload.
void Tfrmmain::StopListReading() {
  listCancel_ = true;
  if (listTarget_) listTarget_->close();
  if (listThread_.joinable()) listThread_.join();
  listTarget_.reset();
  listCancel_ = false;
  listDone_ = false;
}

void Tfrmmain::AddListItem(const std::string& path, const std::string& name, const std::string& description) {
  auto* item = new QTreeWidgetItem(ListView1_, QStringList{Q(BaseName(path)), Q(name), Q(description)});
  item->setData(0, Qt::UserRole, QByteArray::fromStdString(path));
}

// Every script's top-level code runs to read its name, on a thread of its
// own with a time limit, while no run exists (natives with effects do
// nothing then). A user's script hides a shipped one of the same name.
void Tfrmmain::Reload() {
  if (Running()) return;
  // The previous reading thread ends before the list is cleared, so its items cannot land in the
  // new list.
  StopListReading();
  ListView1_->clear();
  std::map<std::string, std::string> files;
  ListScripts(context_.UserScriptFolder(), files);
  ListScripts(context_.ShippedScriptFolder(), files);
  // Runs on the window thread: script output lines go to the output pane with wParam's low byte as
  // colour, and each kListItem becomes one row.
  listTarget_ = QtMessageTarget::create([this](unsigned message, WParam wParam, LParam lParam) -> LResult {
    if (message == kScriptLine) {
      AddLine(static_cast<int>(wParam & 0xFF), QString::fromUtf8(reinterpret_cast<const char*>(lParam)));
    } else if (message == kListItem) {
      const auto* item = reinterpret_cast<const ListItem*>(wParam);
      if (item->info.ok)
        AddListItem(item->path, item->info.name, item->info.description);
      else
        AddListItem(item->path, kUnknownInfo, kUnknownInfo);
    }
    return 0;
  });
  std::vector<std::string> paths;
  // The map's name order is the order rows are added.
  for (auto& [name, path] : files) paths.push_back(path);
  std::size_t memory = static_cast<std::size_t>(std::max(0, jsmaxmemory_));
  // The thread holds its own reference, so the target outlives listTarget_.reset() in
  // StopListReading.
  std::shared_ptr<MessageTarget> target = listTarget_;
  listThread_ = std::thread([this, paths = std::move(paths), target, memory] {
    for (const std::string& path : paths) {
      // Checked between scripts; &listCancel_ also lets ReadScriptInfo end the current one.
      if (listCancel_.load()) break;
      ListItem item{path, ReadScriptInfo(path, target.get(), memory, kListReadLimit, &listCancel_)};
      target->send(kListItem, reinterpret_cast<WParam>(&item), 0, 0);
    }
    // Set also after a cancel, so Reading() turns false once the loop has left.
    listDone_ = true;
  });
}

}  // namespace mirvanel::zentrava
