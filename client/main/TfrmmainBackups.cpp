// The catalogue's backup folder: the clean-up at start and the one by hand.
#include <ctime>

#include "client/dialogs/MessageBoxes.h"
#include "client/main/BackupCleanup.h"
#include "client/main/Tfrmmain.h"
#include "engine/Ttistory.h"

namespace mirvanel {

// Passes the current time, so `CleanBackups` can judge each backup against it; the hand command
// below instead deletes every backup once the user agrees.
void Tfrmmain::CleanBackupFolder() { CleanBackups(tistory_->BackupFolder(), std::time(nullptr)); }

void Tfrmmain::TBItem6Click() {
  const std::string folder = tistory_->BackupFolder();
  const size_t count = BackupFiles(folder).size();
  // With no backup files the user only gets a notice; nothing is asked and nothing is deleted.
  if (count == 0) {
    MessageBoxes::Information(this, QStringLiteral("정리할 파일이 없습니다."));
    return;
  }
  if (!MessageBoxes::Question(this, QStringLiteral("DB백업폴더에 %1개의 파일이 있습니다. 모두 삭제하시겠습니까?").arg(count),
                              DefaultAnswer::Yes))
    return;
  DeleteBackups(folder);
  MessageBoxes::Information(this, QStringLiteral("모두 삭제하였습니다."));
}

}  // namespace mirvanel
