// Reports changes in the folders a control shows. Changes come from the change
// hub's thread and are handed to the window thread; reports for a folder the
// notifier no longer watches, or for a notifier that is gone, are dropped.
// Repeated reports are folded (see DuplicateFilter).
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "platform/shell/DuplicateFilter.h"
#include "platform/shell/ShellChange.h"

namespace mirvanel {

enum class TNotificationEvent {
  neAssociationChange,
  neAttributesChange,
  neFileChange,
  neFileCreate,
  neFileDelete,
  neFileRename,
  neDriveAdd,
  neDriveRemove,
  neShellDriveAdd,
  neDriveSpaceChange,
  neMediaInsert,
  neMediaRemove,
  neFolderCreate,
  neFolderDelete,
  neFolderRename,
  neFolderUpdate,
  neNetShare,
  neNetUnShare,
  neServerDisconnect,
  neImageListChange,
  neUnknown,
};

using TNotificationEvents = unsigned;  // one bit per event
constexpr TNotificationEvents EventBit(TNotificationEvent e) { return 1u << static_cast<unsigned>(e); }
constexpr TNotificationEvents AllNotificationEvents() { return EventBit(TNotificationEvent::neUnknown) * 2 - 1; }

TNotificationEvent EventOf(ShellChangeKind kind);

class TJamShellChangeNotifier : public QObject {
  Q_OBJECT
public:
  explicit TJamShellChangeNotifier(QObject* owner = nullptr);
  ~TJamShellChangeNotifier() override;

  TNotificationEvents EventFilter() const { return filter_; }
  void SetEventFilter(TNotificationEvents filter);
  QString Directory() const;
  void SetDirectory(const QString& path);
  void SetDirectoryPath(const std::string& bytes);  // one folder
  void SetFolders(const std::vector<std::string>& folders);  // every folder a tree holds
  const std::vector<std::string>& Folders() const { return folders_; }
  // Only the named folders are watched: inotify cannot watch a whole tree.
  bool Recursive() const { return recursive_; }
  void SetRecursive(bool recursive) { recursive_ = recursive; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);

  using ChangeEvent = std::function<void(TJamShellChangeNotifier* sender, TNotificationEvent event,
                                         const QString& path1, const QString& path2)>;
  using DirectChange = std::function<void(TNotificationEvent event, const std::string& path1, const std::string& path2)>;
  ChangeEvent OnChange;
  DirectChange OnDirectChange;  // called first, with the byte paths

  // Window thread: a change handed over by the hub thread.
  void Receive(int generation, const ShellChange& change);

private:
  void reregister();
  void deliver(const ShellChange& change);
  void fireDue();
  void armTrailing();

  TNotificationEvents filter_;
  std::vector<std::string> folders_;
  bool recursive_ = true;
  bool enabled_ = true;
  int token_ = 0;
  int generation_ = 0;
  DuplicateFilter duplicates_{1000};
  QElapsedTimer clock_;
  QTimer trailing_;
};

}  // namespace mirvanel
