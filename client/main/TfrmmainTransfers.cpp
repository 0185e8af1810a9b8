// Transfer commands and the transfer view at the bottom of the window.
#include "client/main/Tfrmmain.h"

namespace mirvanel {

void Tfrmmain::TBItem32Click() { NotYet(); }
void Tfrmmain::TBItem4Click() { NotYet(); }

void Tfrmmain::DockTransferView() {}
void Tfrmmain::ReleaseTransferView() {}

bool Tfrmmain::TransfersCanClose() const { return true; }

// The results of the single jobs come with the delete, move and rebuild commands.
void Tfrmmain::DeleteDone(Ttransbase*) {}
void Tfrmmain::MoveDone(Ttransbase*) {}
void Tfrmmain::RebuildDone(Ttransbase*) {}

}  // namespace mirvanel
