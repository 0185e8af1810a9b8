// The local folder frame at the bottom of the window.
#include "client/main/Tfrmmain.h"

namespace mirvanel {

void Tfrmmain::N27Click() { NotYet(); }

// The frame comes with the local folder commands; until then there is nothing to show.
void Tfrmmain::ShowFolderFrame(bool) {}

}  // namespace mirvanel
