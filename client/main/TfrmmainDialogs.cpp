// Commands that open the program's own dialogs: options, storage place, about.
#include "client/dialogs/MessageBoxes.h"
#include "client/dialogs/Tfrminfo.h"
#include "client/dialogs/Tfrmoption.h"
#include "client/login/Tfrmplace.h"
#include "client/main/Tfrmmain.h"
#include "client/transfer/Tframetrans.h"
#include "engine/TSimpleConfig.h"
#include "engine/Ttistory.h"

namespace mirvanel {

void Tfrmmain::TBItem8Click() {
  Tfrmoption option(settings_, *plugins_, this);
  if (option.exec() != QDialog::Accepted || !transfers_) return;
  transfers_->SetHeaderStyle(settings_.c_transheaderstyle.load());
  // The row colours are read at paint time.
  transfers_->update();
}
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
