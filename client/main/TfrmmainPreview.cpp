// Preview of a stored file through a temporary seed and the seed server, the
// choice of the preview plug-in, next music, and the seed server's menu.
#include <QFileInfo>
#include <QLabel>
#include <QMetaObject>
#include <QTimer>

#include "client/browser/PlayerPage.h"
#include "client/browser/TBlogBrowser.h"
#include "client/browser/PreviewNames.h"
#include "client/browser/Tframewb.h"
#include "client/dialogs/MessageBoxes.h"
#include "client/dialogs/Tfrmpreview.h"
#include "client/host/PluginCall.h"
#include "client/main/Tfrmmain.h"
#include "common/TextHelpers.h"
#include "engine/MimeTable.h"
#include "common/SeedFormat.h"
#include "engine/TPluginList.h"
#include "engine/TPluginManager.h"
#include "engine/TSimpleConfig.h"
#include "engine/TTCPHttpDaemon.h"
#include "engine/Tseedread.h"
#include "engine/Tseedwrite.h"
#include "engine/Ttistory.h"
#include "platform/Folders.h"
#include "platform/qt/QtMessageTarget.h"

namespace mirvanel {

namespace {

// Shared by PreviewRow and PreviewOpen, which both stop with this text when there is no running
// server.
constexpr const char* kNoServerText = "알맹이서버를 먼저 시작해주세요.";

// Compares case-insensitively by lower-casing both sides.
bool SameName(const std::string& a, const std::string& b) { return LowerCase(a) == LowerCase(b); }

}  // namespace

void Tfrmmain::BuildMimeTableOnce() { BuildMimeTable(); }

// A server object that has finished but has not yet been reset counts as not running.
bool Tfrmmain::SeedServerRunning() const { return seedServer_ && !seedServer_->Finished(); }

// Returns at once if a server is already running. A finished server that still exists is waited
// for before it is replaced.
void Tfrmmain::StartSeedServer() {
  if (SeedServerRunning()) return;
  if (seedServer_) seedServer_->Wait();  // a finished one: its thread is done
  // The port stays 0 unless the user port option is enabled.
  const int port = settings_.c_serverenableuserport ? int(settings_.c_serveruserport) : 0;
  seedServer_ = std::make_unique<TTCPHttpDaemon>(target_.get(), port, settings_);
  TTCPHttpDaemon* server = seedServer_.get();
  // Runs on the server's thread as its last act; the window lets it go on its own.
  seedServer_->SetOnFinished([this, server] {
    // The queued call runs on the window's thread. The server pointer is compared first, so a late
    // call from an older server that was already replaced leaves the new one alone.
    QMetaObject::invokeMethod(
        this,
        [this, server] {
          if (seedServer_.get() != server) return;
          seedServer_->Wait();
          seedServer_.reset();
        },
        Qt::QueuedConnection);
  });
  // Start comes after the finished callback is set, so even a server that ends at once reaches the
  // callback.
  seedServer_->Start();
}

void Tfrmmain::StopSeedServer() {
  // Only asks the server to end. The object is waited for and dropped later by its finished
  // callback.
  if (seedServer_) seedServer_->Terminate();
}

void Tfrmmain::TBItem15Click() {
  MessageBoxes::Information(this, QStringLiteral("업로드된 파일을 바로보기 또는 미리보기 할수 있도록 해주는 작은 "
                                                 "전송서버입니다.\r\n파일이 분할되어 있더라도 한개의 파일로 에뮬레이터 "
                                                 "해주는 기능을 가지고 있으며\r\n기본적인 캐쉬를 지원합니다."));
}

void Tfrmmain::TBItem17Click() { StartSeedServer(); }
void Tfrmmain::TBItem16Click() { StopSeedServer(); }

// --- Preview ---

void Tfrmmain::PreviewSelected() {
  const std::vector<int> rows = SelectedRows();
  // Previews only when exactly one row is selected.
  if (rows.size() != 1) return;
  if (const FileListRow* row = RowAt(rows.front())) PreviewRow(rows.front(), *row, QString());
}

// Ensures a temporary seed exists for the row, then opens it through the seed server. An existing
// seed file opens at once; otherwise a Tseedwrite job writes it, and PreviewJobDone opens it when
// the job ends. previewIndex_ is set only once the server check passes.
void Tfrmmain::PreviewRow(int index, const FileListRow& row, const QString& pluginName) {
  if (released_) return;  // a late call after closing: the frame and the plug-ins are gone
  if (!SeedServerRunning()) {
    MessageBoxes::Error(this, QString::fromUtf8(kNoServerText));
    return;
  }
  previewIndex_ = index;
  const Tfilerec& record = row.file;
  // A file of an opened seed brings its part addresses; a stored file has
  // them looked up, and is told apart from an earlier copy by its catalogue row.
  std::vector<std::string> parts;
  if (row.seedIndex >= 0 && openedSeed_)
    if (const SeedEntry* entry = openedSeed_->GetFileRecord(row.seedIndex)) parts = entry->parts;
  // The identity feeds the hash in the seed name. A changed catalogue row, such as a new wdate or
  // rcount, gives a new name, so a seed left from the earlier copy is not reused.
  const std::vector<std::string> identity =
      !parts.empty() ? parts
                     : std::vector<std::string>{std::to_string(record.ID), record.postid, std::to_string(record.wdate),
                                                std::to_string(record.rcount)};
  const std::string name =
      TemporarySeedName(record.postid, record.size, record.filename, StoredVersionHash(identity));
  const std::string folder = DataFolder() + "/seed";
  // Creates the seed folder with mode 0700 when it is missing.
  ForceFolders(folder, 0700);
  const std::string seedPath = folder + "/" + name;
  // Also before a cached seed opens: an older job must not open its file
  // over the one asked for last.
  for (const auto& running : previewJobs_) running->job->Cancel(false);
  // A seed file already on disk with this name is reused without a job.
  if (QFileInfo::exists(QString::fromStdString(seedPath))) {
    PreviewOpen(record, pluginName, seedPath);
    return;
  }

  // Without a tistory_ object the job gets a default account.
  auto job = std::make_unique<Tseedwrite>(tistory_ ? TtransAccount::From(tistory_->Account()) : TtransAccount{});
  job->AddFile(record);
  job->SetOutputPath(seedPath);
  job->SetPreview(true);
  // Seed rows bring their own part addresses, so the job does not look them up.
  if (!parts.empty()) job->SetAddresses(parts);
  job->SetTarget(target_);
  job->SetLogSink(target_);
  job->SetSettings(&settings_);
  Ttransbase* raw = job.get();
  // Runs on the job's thread as it ends; the window takes over on its own.
  raw->SetOnFinished([this](Ttransbase* ended) {
    // Captures the ended job by pointer only. PreviewJobDone finds it in previewJobs_, or ignores
    // it if the list no longer holds it.
    QMetaObject::invokeMethod(this, [this, ended] { PreviewJobDone(ended); }, Qt::QueuedConnection);
  });
  // The entry keeps the record, seed path and plug-in name the job's end needs. The cancel label
  // is shown for the newest job.
  previewJobs_.push_back(std::make_unique<TPreviewJob>(TPreviewJob{std::move(job), record, seedPath, pluginName}));
  cancelPreview_->setToolTip(
      QStringLiteral("\"%1\" 주소확인 작업을 중지합니다.").arg(QString::fromStdString(record.filename)));
  cancelPreview_->show();
  raw->Start();
}

// Takes the ended job out of the list before joining it. A job that was cancelled or terminated,
// or a window already released, shows nothing. Otherwise the job opens the seed when there are no
// errors, or shows the job's error text in a box.
void Tfrmmain::PreviewJobDone(Ttransbase* ended) {
  auto it = std::find_if(previewJobs_.begin(), previewJobs_.end(),
                         [ended](const std::unique_ptr<TPreviewJob>& p) { return p->job.get() == ended; });
  // Not found happens after ReleasePreview has cleared the list, or on a second call for the same
  // job.
  if (it == previewJobs_.end()) return;
  std::unique_ptr<TPreviewJob> done = std::move(*it);
  previewJobs_.erase(it);
  done->job->Join();
  // Another preview may have started meanwhile; its label stays.
  if (previewJobs_.empty()) cancelPreview_->hide();
  if (done->job->GetTerminated() || released_) return;
  const TtransrecData status = done->job->Record().Snapshot();
  if (done->job->ErrorCount() == 0 && !status.error)
    PreviewOpen(done->record, done->pluginName, done->seedPath);
  else
    MessageBoxes::Error(this, QString::fromStdString(status.errorText));
}

// Cancels every running preview job; each one then ends through its own finished callback.
void Tfrmmain::Label1Click() {
  for (const auto& running : previewJobs_) running->job->Cancel(false);
}

void Tfrmmain::PreviewOpen(const Tfilerec& record, const QString& pluginName, const std::string& seedPath) {
  if (released_) return;
  // Reads the port from TTCPHttpDaemon itself. A port of 0 or less counts as no server, even while
  // a server object is running.
  const int port = TTCPHttpDaemon::ServerPort();
  if (!SeedServerRunning() || port <= 0) {
    MessageBoxes::Error(this, QString::fromUtf8(kNoServerText));
    return;
  }
  const std::string address = SeedServerAddress(port, seedPath);
  // A plug-in that accepts the file takes the preview. Without one, the browser frame plays the
  // address in the player page chosen by file kind.
  if (PreviewWithPlugin(record.filename, pluginName, address)) return;
  Tframewb* frame = ShowBrowserFrame();
  frame->ShowPreview(nullptr);
  frame->Navigate(PlayerPageUrl(FileKind(record.filename, settings_), address, record.filename));
}

// Collects the preview plug-ins that accept the file, restricted to pluginName when one is given.
// It stops early at the one stored as preferred for the extension. A single candidate is used
// without asking; several bring up the choice dialog. Returns false only when no plug-in accepts
// the file.
bool Tfrmmain::PreviewWithPlugin(const std::string& fileName, const QString& pluginName, const std::string& address) {
  if (!plugins_) return false;
  struct Candidate {
    ComPtr<IPreviewPlugin_V1> plugin;
    std::string title, name;
  };
  const std::string ext = FileExtension(fileName);
  const TPreferPreview* prefer = plugins_->FindPreferPreview(ext);
  const std::string wanted = pluginName.toStdString();
  std::vector<Candidate> candidates;
  int chosen = -1;
  const std::shared_ptr<const TPluginList> list = plugins_->Plugins();
  for (int i = 0; list && i < list->Count(); ++i) {
    ComPtr<IPreviewPlugin_V1> preview = list->GetPlugin(i).query<IPreviewPlugin_V1>();
    if (!preview) continue;
    const std::string name = PluginText(preview.get(), &IBasePlugin::GetName, "GetName");
    if (!wanted.empty() && !SameName(name, wanted)) continue;
    // CanPreview must return 0 for the plug-in to stay a candidate.
    if (CallPlugin<std::int32_t>(1, "CanPreview", preview.get(), &IPreviewPlugin_V1::CanPreview, fileName.c_str()) != 0) continue;
    candidates.push_back({preview, PluginText(preview.get(), &IBasePlugin::GetTitle, "GetTitle"), name});
    // The user chose this one for the extension: no question.
    if (prefer && SameName(prefer->name, name)) {
      chosen = static_cast<int>(candidates.size()) - 1;
      break;
    }
  }
  if (candidates.empty()) return false;
  // Example: two candidates and no stored preference leave chosen at -1, so the dialog asks. One
  // candidate gives chosen 0.
  if (chosen < 0 && candidates.size() == 1) chosen = 0;
  if (chosen < 0) {
    Tfrmpreview dialog(this);
    dialog.setObjectName("frmpreview");
    QStringList names;
    for (const Candidate& c : candidates)
      names << QStringLiteral("%1(%2)").arg(QString::fromStdString(c.title), QString::fromStdString(c.name));
    dialog.SetCandidates(names);
    dialog.exec();
    // Out-of-range answers are clamped. Example: a dialog result of -1 with three candidates picks
    // candidate 0.
    chosen = std::clamp(dialog.Chosen(), 0, static_cast<int>(candidates.size()) - 1);
    // Stores both the name and the title as the extension's preference, so later previews of that
    // extension skip the dialog.
    if (dialog.Always()) plugins_->SetPreferPreview(ext, candidates[chosen].name, candidates[chosen].title);
  }
  IPreviewPlugin_V1* plugin = candidates[chosen].plugin.get();
  // GetPreviewMode 0 docks the plug-in in the browser frame before Preview is called.
  if (CallPlugin<std::int32_t>(1, "GetPreviewMode", plugin, &IPreviewPlugin_V1::GetPreviewMode) == 0) ShowBrowserFrame()->ShowPreview(plugin);
  CallPlugin<std::int32_t>(1, "Preview", plugin, &IPreviewPlugin_V1::Preview, fileName.c_str(), address.c_str());
  return true;
}

// Scans forward from previewIndex_ for the next music row and previews it. Each row is visited at
// most once past the start. Example: 5 rows, previewIndex_ 3, only row 3 is music: it visits 4,
// wraps to 0, then 1, 2 and 3, and picks row 3 again. With no music at all, the second wrap ends
// the scan.
void Tfrmmain::PlayNextMusic() {
  const int count = FileCount();
  if (count <= 0) return;
  int index = previewIndex_;
  int wraps = 0;
  for (;;) {
    if (++index >= count) {
      index = 0;
      if (++wraps >= 2) return;
    }
    const FileListRow* row = RowAt(index);
    if (row && FileKind(row->file.filename, settings_) == kKindMusic) break;
  }
  SelectRow(index);
  PreviewSelected();
}

// Returns 1 when there is no row at that index. Otherwise it returns 0 even if PreviewRow then
// stops on a missing server.
int Tfrmmain::SelectAndPreview(const QString& pluginName, int row) {
  const FileListRow* item = RowAt(row);
  if (!item) return 1;
  SelectRow(row);
  PreviewRow(row, *item, pluginName);
  return 0;
}

// Uses the same forward scan with two wraps as PlayNextMusic. It picks the next row that the
// plug-in named pluginName says it can preview. Returns 1 when repeat is off, the list is empty,
// no plug-ins exist, or no row fits.
int Tfrmmain::PreviewNext(const QString& pluginName) {
  const int count = FileCount();
  if (!settings_.c_music_repeat || count <= 0 || !plugins_) return 1;
  const std::string wanted = pluginName.toStdString();
  const std::shared_ptr<const TPluginList> list = plugins_->Plugins();
  int index = previewIndex_;
  int wraps = 0;
  for (;;) {
    if (++index >= count) {
      index = 0;
      if (++wraps >= 2) return 1;
    }
    const FileListRow* row = RowAt(index);
    if (!row) continue;
    for (int i = 0; list && i < list->Count(); ++i) {
      ComPtr<IPreviewPlugin_V1> preview = list->GetPlugin(i).query<IPreviewPlugin_V1>();
      if (!preview || !SameName(PluginText(preview.get(), &IBasePlugin::GetName, "GetName"), wanted)) continue;
      if (CallPlugin<std::int32_t>(1, "CanPreview", preview.get(), &IPreviewPlugin_V1::CanPreview, row->file.filename.c_str()) != 0) continue;
      SelectRow(index);
      PreviewRow(index, *row, pluginName);
      // Set here as well, because PreviewRow leaves previewIndex_ unchanged when it stops early.
      previewIndex_ = index;
      return 0;
    }
  }
}

// Acts on the first plug-in whose name matches pluginName. Only docked plug-ins, those whose
// GetPreviewMode is 0, are shown in the frame or undocked from it. It still returns 0 for a
// matching plug-in of another mode, and 1 when none matches.
int Tfrmmain::ShowPreviewPlugin(const QString& pluginName, bool show) {
  if (!plugins_ || released_) return 1;
  const std::string wanted = pluginName.toStdString();
  const std::shared_ptr<const TPluginList> list = plugins_->Plugins();
  for (int i = 0; list && i < list->Count(); ++i) {
    ComPtr<IPreviewPlugin_V1> preview = list->GetPlugin(i).query<IPreviewPlugin_V1>();
    if (!preview || !SameName(PluginText(preview.get(), &IBasePlugin::GetName, "GetName"), wanted)) continue;
    if (CallPlugin<std::int32_t>(1, "GetPreviewMode", preview.get(), &IPreviewPlugin_V1::GetPreviewMode) == 0) {
      if (show)
        ShowBrowserFrame()->ShowPreview(preview.get());
      else if (framewb_)
        framewb_->Undock();
    }
    return 0;
  }
  return 1;
}

void Tfrmmain::ReleasePreview() {
  for (const auto& running : previewJobs_) running->job->Cancel(false);
  // Every job is cancelled before any is joined, so none waits behind another's join. Clearing the
  // list afterwards makes later queued PreviewJobDone calls find nothing.
  for (const auto& running : previewJobs_) running->job->Join();
  previewJobs_.clear();
  // The frame lets go of a docked plug-in while the plug-ins still exist.
  delete framewb_;
  framewb_ = nullptr;
  if (blogBrowser_) delete blogBrowser_.data();
}

}  // namespace mirvanel
