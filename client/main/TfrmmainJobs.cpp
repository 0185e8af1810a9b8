// The single job (delete, move, catalogue rebuild, seed writing): one at a
// time, its progress dialog, and the messages it sends.
#include "client/main/Tfrmmain.h"
#include "common/WindowMessages.h"
#include "engine/Ttransbase.h"

namespace mirvanel {

LResult Tfrmmain::HandleJobMessage(unsigned message, WParam wParam, LParam lParam) {
  switch (message) {
    case kMsgStatusText:
      LogToProgress(QString::fromUtf8(reinterpret_cast<const char*>(lParam)), 0);
      return 0;
    case kMsgDeleteDone:
      DeleteDone(reinterpret_cast<Ttransbase*>(wParam));
      return 0;
    case kMsgMoveDone:
      MoveDone(reinterpret_cast<Ttransbase*>(wParam));
      return 0;
    case kMsgRebuildDone:
      RebuildDone(reinterpret_cast<Ttransbase*>(wParam));
      return 0;
    case kMsgSeedWritten:
      SeedWritten(reinterpret_cast<Ttransbase*>(wParam));
      return 0;
    default:
      return 0;
  }
}

void Tfrmmain::LogToProgress(const QString&, int) {}

}  // namespace mirvanel
