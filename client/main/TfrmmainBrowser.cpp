// The browser frame's back and forward.
#include "client/main/Tfrmmain.h"

namespace mirvanel {

void Tfrmmain::TBItem10Click() { NotYet(); }
void Tfrmmain::TBItem5Click() { NotYet(); }

void Tfrmmain::OpenBlogPage(const QString&) { NotYet(); }

}  // namespace mirvanel
