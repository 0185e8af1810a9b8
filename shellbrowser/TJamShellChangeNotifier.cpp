/*
 * Subscribes to the global ChangeHub for a normalized folder list and turns hub changes into
 * filtered, de-duplicated reports for OnDirectChange and OnChange. Each subscription carries a
 * generation number, which reregister bumps, so changes already posted under an old folder list,
 * filter or enabled state are dropped in Receive. DuplicateFilter decides which repeats pass at
 * once and keeps a deadline for held-back ones. trailing_ fires at that deadline so the end of a
 * burst is still delivered. Every setter that affects the subscription ends in reregister.
 */
#include "shellbrowser/TJamShellChangeNotifier.h"

#include <QFile>

#include "platform/shell/ChangeHub.h"
#include "platform/shell/ShellNamespace.h"
#include "shellbrowser/TJamNotifyThread.h"

namespace mirvanel {

// Each hub kind maps to one event; anything else becomes neUnknown, which the default filter
// excludes.
TNotificationEvent EventOf(ShellChangeKind kind) {
  using E = TNotificationEvent;
  switch (kind) {
    case ShellChangeKind::FileCreate: return E::neFileCreate;
    case ShellChangeKind::FileDelete: return E::neFileDelete;
    case ShellChangeKind::FileRename: return E::neFileRename;
    case ShellChangeKind::FileChange: return E::neFileChange;
    case ShellChangeKind::FolderCreate: return E::neFolderCreate;
    case ShellChangeKind::FolderDelete: return E::neFolderDelete;
    case ShellChangeKind::FolderRename: return E::neFolderRename;
    case ShellChangeKind::FolderUpdate: return E::neFolderUpdate;
    case ShellChangeKind::AttributesChange: return E::neAttributesChange;
    case ShellChangeKind::DriveAdd: return E::neDriveAdd;
    case ShellChangeKind::DriveRemove: return E::neDriveRemove;
    case ShellChangeKind::MediaRemove: return E::neMediaRemove;
    case ShellChangeKind::Unknown: break;
  }
  return E::neUnknown;
}

TJamShellChangeNotifier::TJamShellChangeNotifier(QObject* owner)
    : QObject(owner), filter_(AllNotificationEvents() & ~EventBit(TNotificationEvent::neUnknown)) {
  clock_.start();
  trailing_.setSingleShot(true);
  connect(&trailing_, &QTimer::timeout, this, [this] { fireDue(); });
}

TJamShellChangeNotifier::~TJamShellChangeNotifier() {
  // Waits for a hub callback that may be running; posted calls die with this object.
  if (token_) ChangeHub::global().unsubscribe(token_);
}

QString TJamShellChangeNotifier::Directory() const {
  // Only the first watched folder, shown as text.
  return folders_.empty() ? QString() : QString::fromStdString(ShellNamespace::Utf8Lossy(folders_.front()));
}

void TJamShellChangeNotifier::SetDirectory(const QString& path) { SetDirectoryPath(QFile::encodeName(path).toStdString()); }

void TJamShellChangeNotifier::SetDirectoryPath(const std::string& bytes) {
  SetFolders(bytes.empty() ? std::vector<std::string>{} : std::vector<std::string>{bytes});
}

void TJamShellChangeNotifier::SetFolders(const std::vector<std::string>& folders) {
  std::vector<std::string> clean;
  for (const auto& f : folders)
    if (!f.empty()) clean.push_back(ShellNamespace::NormalizePath(f));
  // An unchanged list keeps the current subscription, but only while one exists; with token_ 0 it
  // still goes through reregister.
  if (clean == folders_ && token_) return;
  folders_ = std::move(clean);
  reregister();
}

void TJamShellChangeNotifier::SetEventFilter(TNotificationEvents filter) {
  if (filter == filter_) return;
  filter_ = filter;
  reregister();
}

void TJamShellChangeNotifier::SetEnabled(bool enabled) {
  // Always re-subscribes, even when the value is unchanged, which also resets the duplicate
  // filter.
  enabled_ = enabled;
  reregister();
}

void TJamShellChangeNotifier::reregister() {
  ChangeHub& hub = ChangeHub::global();
  if (token_) hub.unsubscribe(token_);
  token_ = 0;
  ++generation_;  // whatever was posted for the old registration is stale now
  trailing_.stop();
  // A fresh filter, so repeats seen under the old registration do not hold back the first reports
  // of the new one.
  duplicates_ = DuplicateFilter(1000);
  if (!enabled_) return;
  const int generation = generation_;
  // The lambda captures the current generation by value, so each posted change carries the
  // registration it came from.
  token_ = hub.subscribe([this, generation](const ShellChange& change) { TJamNotifyThread::Post(this, generation, change); });
  hub.setFolders(token_, folders_);
}

void TJamShellChangeNotifier::Receive(int generation, const ShellChange& change) {
  if (generation != generation_ || !enabled_) return;
  // Events outside filter_ are dropped before they reach the duplicate filter.
  if (!(filter_ & EventBit(EventOf(change.kind)))) return;
  // The change is delivered now when offer accepts it; otherwise it may come out later through
  // takeDue in fireDue.
  if (duplicates_.offer(change, clock_.elapsed())) deliver(change);
  armTrailing();
}

void TJamShellChangeNotifier::armTrailing() {
  // A deadline already past is clamped to 0 so the timer fires at once. With no deadline nothing
  // is held back, so the timer stops.
  if (auto due = duplicates_.deadline()) trailing_.start(static_cast<int>(std::max<qint64>(0, *due - clock_.elapsed())));
  else trailing_.stop();
}

void TJamShellChangeNotifier::fireDue() {
  // Delivers at most one held-back change per tick; armTrailing re-arms the timer for any further
  // deadline.
  if (auto change = duplicates_.takeDue(clock_.elapsed())) deliver(*change);
  armTrailing();
}

void TJamShellChangeNotifier::deliver(const ShellChange& change) {
  const TNotificationEvent event = EventOf(change.kind);
  const int generation = generation_;
  // OnDirectChange gets the raw byte paths, while OnChange gets only lossy UTF-8 text. A handler
  // that calls a setter bumps generation_.
  if (OnDirectChange) OnDirectChange(event, change.path1, change.path2);
  if (generation != generation_) return;  // the handler moved the notifier elsewhere
  if (OnChange)
    OnChange(this, event, QString::fromStdString(ShellNamespace::Utf8Lossy(change.path1)),
             QString::fromStdString(ShellNamespace::Utf8Lossy(change.path2)));
}

}  // namespace mirvanel
