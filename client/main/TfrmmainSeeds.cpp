// Seed commands: opening a seed (file, web address, command line, a later
// start, the recent list, the demo), its information, and writing a seed for
// the selected stored files. Seeds are read on a worker (SeedLoader); the list
// shows an opened seed through ShowSeedList.
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>

#include "client/dialogs/MessageBoxes.h"
#include "client/dialogs/Tfrmseedinfo.h"
#include "client/main/SeedLoader.h"
#include "client/main/SeedRules.h"
#include "client/main/TOnceInstance.h"
#include "client/main/Tfrmmain.h"
#include "client/widgets/BringForward.h"
#include "client/widgets/InputQueryEx.h"
#include "engine/TSimpleConfig.h"
#include "engine/Tseedread.h"
#include "engine/Tseedwrite.h"
#include "engine/Ttistory.h"
#include "platform/Folders.h"

namespace mirvanel {

namespace {
// How often a handed-over seed looks again whether the modal dialog has gone.
constexpr int kModalPollMs = 200;
const QString kSeedFilter = QStringLiteral("알맹이파일(*.mirvanel)");
}  // namespace

// Brings the window forward for a forwarded start and keeps its trimmed text. An empty text only
// raises the window. The text is read later, so a second forwarded start that comes before the
// open replaces the first.
void Tfrmmain::ReceiveSecondStart(const QByteArray& text) {
  BringForward(this);
  forwardedArgument_ = TOnceInstance::Trimmed(text);
  if (forwardedArgument_.isEmpty()) return;
  // Opened from the event loop once no modal dialog is open, so the other
  // start never waits on us.
  QTimer::singleShot(0, this, &Tfrmmain::OpenForwardedWhenFree);
}

// Polls every kModalPollMs until no modal widget is active. It reads forwardedArgument_ only when
// it runs, so a queued call whose text was already taken finds it empty and opens nothing.
void Tfrmmain::OpenForwardedWhenFree() {
  if (QApplication::activeModalWidget()) {
    QTimer::singleShot(kModalPollMs, this, &Tfrmmain::OpenForwardedWhenFree);
    return;
  }
  const QByteArray text = forwardedArgument_;
  forwardedArgument_.clear();  // two quick starts open the latest text once
  OpenSeedArgument(text);
}

// Trims again so that texts from settings, the recent list and the demo path are treated like
// forwarded ones. An empty result opens nothing.
void Tfrmmain::OpenSeedArgument(const QByteArray& text) {
  const QByteArray seed = TOnceInstance::Trimmed(text);
  if (!seed.isEmpty()) OpenSeed(seed);
}

// True while the worker reads a seed or a later request waits for it. Before the first OpenSeed
// there is no loader, so it is false.
bool Tfrmmain::SeedLoading() const { return seedLoader_ && (seedLoader_->Running() || !pendingSeed_.isEmpty()); }

// Does nothing after released_ or for empty text. The loader is created on first use and then
// reused for every later seed.
void Tfrmmain::OpenSeed(const QByteArray& text) {
  if (released_ || text.isEmpty()) return;
  if (!seedLoader_) seedLoader_ = std::make_unique<SeedLoader>(this);
  if (seedLoader_->Running()) {
    // The latest request wins; it starts when the one under way has ended.
    pendingSeed_ = text;
    return;
  }
  // The pending text is copied and cleared before OpenSeed runs. If the loader still counts as
  // running, that call can queue it again without losing it.
  seedLoader_->Start(text, [this](const QByteArray& loaded, ComPtr<Tseedread> reader, int result) {
    SeedLoaded(loaded, reader.get(), result);
    if (!released_ && !pendingSeed_.isEmpty()) {
      const QByteArray next = pendingSeed_;
      pendingSeed_.clear();
      OpenSeed(next);
    }
  });
}

// On success it shows the list, stores the text as the last seed that TBItem19Click reopens, and
// puts it in the recent list.
void Tfrmmain::SeedLoaded(const QByteArray& text, Tseedread* reader, int result) {
  if (released_) return;
  if (result != 0) {
    // The list and the opened seed stay as they were.
    const QString error = QString::fromStdString(reader->LastError()).trimmed();
    // An empty error text means the failure ends silently, with no box.
    if (!error.isEmpty()) MessageBoxes::Error(this, error);
    return;
  }
  ShowSeedList(reader);
  settings_.c_lastseedfile.set(text.toStdString());
  AddRecentSeed(recent_, QString::fromUtf8(text));
  // Last: the dialog is modal and the window may close meanwhile.
  if (settings_.c_autoseedinfo) ShowSeedInformation(reader->Title(), reader->Description());
}

// Nothing opens when both texts are empty. The description is shown after a leading line break,
// below the site.
void Tfrmmain::ShowSeedInformation(const std::string& site, const std::string& description) {
  if (site.empty() && description.empty()) return;
  Tfrmseedinfo dialog(settings_, this);
  dialog.setObjectName("frmseedinfo");
  dialog.SetEditMode(false);
  dialog.SetSeedInfo(QString::fromStdString(site), QStringLiteral("\n") + QString::fromStdString(description));
  dialog.exec();
}

// Shows the opened seed's information on demand, whatever c_autoseedinfo says. It does nothing
// while no seed is open.
void Tfrmmain::N34Click() {
  if (Tseedread* seed = OpenedSeed()) ShowSeedInformation(seed->Title(), seed->Description());
}

void Tfrmmain::TBItem13Click() {
  MessageBoxes::Information(
      this, QStringLiteral(
                "알맹이는 분할되거나 또는 그냥 단일한 파일들의\r\n\r\n각종 정보와 다운로드 가능 주소를 묶음으로 만들어 "
                "놓은 파일형식 입니다.\r\n\r\n알맹이파일 안에는 여러개의 다운가능한 파일들이 들어갈수 있으며\r\n\r\n"
                "누구라도 이 알맹이파일 정보로 다운로드를 받을수 있습니다.\r\n\r\n알맹이파일안에는 파일이름,크기,주소외에 "
                "어떠한 블로그정보도 포함되지 않습니다.\r\n\r\n배포파일안의 \"알맹이데모.mirvanel\" 파일을 확인해주세요."));
}

// Opens in lastdir2 when one is stored and remembers the chosen file's folder. The path goes
// through QFile::encodeName, which gives the local 8-bit bytes that OpenSeed takes.
void Tfrmmain::TBItem12Click() {
  QFileDialog dialog(this);
  dialog.setObjectName("OpenDialog1");
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(kSeedFilter);
  const QString folder = QString::fromStdString(settings_.lastdir2.get());
  if (!folder.isEmpty()) dialog.setDirectory(folder);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString path = dialog.selectedFiles().first();
  settings_.lastdir2.set(QFileInfo(path).absolutePath().toStdString());
  OpenSeed(QFile::encodeName(path));
}

// A cancelled box or an address that is blank after trimming opens nothing. The address is passed
// as UTF-8, not through encodeName like file paths.
void Tfrmmain::TBItem18Click() {
  QString address;
  if (!InputQueryEx(QStringLiteral("웹주소"), QStringLiteral("알맹이파일의 웹주소를 입력해주세요.(http://...)"), address,
                    this))
    return;
  address = address.trimmed();
  if (!address.isEmpty()) OpenSeed(address.toUtf8());
}

// Reopens the seed stored by SeedLoaded. An empty setting falls through OpenSeedArgument and does
// nothing.
void Tfrmmain::TBItem19Click() { OpenSeedArgument(QByteArray::fromStdString(settings_.c_lastseedfile.get())); }

// Rebuilds the menu each time it pops up. Each action keeps its index, and the bound is checked
// again on click because recent_ may have shrunk since the menu was built.
void Tfrmmain::TBSubmenuItem5Popup(QMenu* menu) {
  menu->clear();
  for (int i = 0; i < recent_.size(); ++i) {
    QAction* item = menu->addAction(RecentSeedCaption(recent_[i]));
    item->setData(i);
    connect(item, &QAction::triggered, this, [this, i] {
      if (i < recent_.size()) OpenSeedArgument(recent_[i].toUtf8());
    });
  }
}

void Tfrmmain::TBItem20Click() {
  // The demo is looked for only in the program folder. A missing file gives an error box instead
  // of a failed load.
  const QString demo = QString::fromStdString(ProgramFolder()) + QStringLiteral("/알맹이데모.mirvanel");
  if (!QFile::exists(demo)) {
    MessageBoxes::Error(this, QStringLiteral("알맹이데모 파일이 없습니다."));
    return;
  }
  OpenSeedArgument(QFile::encodeName(demo));
}

// Returns an empty string when cancelled. Otherwise it returns a path that does not exist yet or
// that the user agreed to replace. After a refusal it opens again with that path preselected, so
// the user picks another name.
QString Tfrmmain::AskSeedSavePath() {
  QString start = QString::fromStdString(settings_.userdownfolder.get());
  for (;;) {
    QFileDialog dialog(this);
    dialog.setObjectName("SaveDialog1");
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Asked below, about the name that will really be written.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(kSeedFilter);
    const QFileInfo startInfo(start);
    if (startInfo.isDir()) {
      dialog.setDirectory(start);
    } else {
      dialog.setDirectory(startInfo.absolutePath());
      dialog.selectFile(startInfo.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    const QString chosen = dialog.selectedFiles().first();
    // The folder is remembered even when the user then declines to replace the file.
    settings_.userdownfolder.set(QFileInfo(chosen).absolutePath().toStdString());
    // The existence check and the question use the name after ForceSeedExtension, which can differ
    // from what was typed.
    const QString path = ForceSeedExtension(chosen);
    if (!QFileInfo::exists(path) ||
        MessageBoxes::Question(this, QStringLiteral("%1 파일이 이미 있습니다.\r\n바꾸시겠습니까?").arg(QFileInfo(path).fileName()),
                               DefaultAnswer::No))
      return path;
    start = path;
  }
}

// Writes a seed for the selected stored files. It is not offered in seed mode or without an
// account. The dialog's site and description are saved into settings before the path is asked, so
// they persist even if saving is cancelled.
void Tfrmmain::N6Click() {
  if (listMode_ == ListMode::Seed || !tistory_) return;
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) return;
  {
    Tfrmseedinfo dialog(settings_, this);
    dialog.setObjectName("frmseedinfo");
    dialog.SetEditMode(true);
    if (dialog.exec() != QDialog::Accepted) return;
    settings_.c_lastseedurl.set(dialog.Site().toStdString());
    settings_.c_lastseeddesc.set(dialog.Description().toStdString());
  }
  const QString path = AskSeedSavePath();
  // Checked again because the window or the account can change while the two modal dialogs run.
  if (path.isEmpty() || released_ || !tistory_) return;
  auto job = std::make_unique<Tseedwrite>(TtransAccount::From(tistory_->Account()));
  for (int row : rows)
    if (const FileListRow* r = RowAt(row)) job->AddFile(r->file);
  job->SetOutputPath(QFile::encodeName(path).toStdString());
  job->SetTitle(settings_.c_lastseedurl.get());
  job->SetDescription(settings_.c_lastseeddesc.get());
  // Kept only so that SeedWritten can name the written file in its message.
  writingSeedPath_ = path;
  RunSingleJob(std::move(job));
}

// Logs the seed job's result: level 1 with the error text, or level 0 with the file name.
void Tfrmmain::SeedWritten(Ttransbase* job) {
  const TtransrecData record = job->Record().Snapshot();
  if (record.error)
    LogToProgress(QStringLiteral("에러가 있습니다. (%1)").arg(QString::fromStdString(record.errorText)), 1);
  else
    LogToProgress(QStringLiteral("%1 파일로 성공적으로 저장했습니다.").arg(QFileInfo(writingSeedPath_).fileName()), 0);
}

}  // namespace mirvanel
