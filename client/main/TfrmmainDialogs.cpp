// Commands that open the program's own dialogs: options, storage place, about.
#include "client/dialogs/MessageBoxes.h"
#include "client/dialogs/Tfrminfo.h"
#include "client/login/Tfrmplace.h"
#include "client/main/Tfrmmain.h"
#include "engine/Ttistory.h"

namespace mirvanel {

void Tfrmmain::TBItem8Click() { NotYet(); }
void Tfrmmain::TBItem33Click() {
  // The storage post belongs to the logged-in blog.
  if (!tistory_ || tistory_->BlogId().empty()) {
    MessageBoxes::Information(this, QStringLiteral("로그인을 해주세요."));
    return;
  }
  Tfrmplace place(*tistory_, this);
  place.exec();
}

void Tfrmmain::TBItem31Click() {
  Tfrminfo about(this);
  about.exec();
}

}  // namespace mirvanel
