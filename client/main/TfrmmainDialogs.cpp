// Commands that open the program's own dialogs: options, storage place, about.
#include "client/dialogs/Tfrminfo.h"
#include "client/main/Tfrmmain.h"

namespace mirvanel {

void Tfrmmain::TBItem8Click() { NotYet(); }
void Tfrmmain::TBItem33Click() { NotYet(); }

void Tfrmmain::TBItem31Click() {
  Tfrminfo about(this);
  about.exec();
}

}  // namespace mirvanel
