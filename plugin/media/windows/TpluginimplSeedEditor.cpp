// Command 4: the seed-file editor, shown modally. It comes with its own issue.
#include "plugin/media/windows/Tpluginimpl.h"

namespace mirvanel::fennimo {

void Tpluginimpl::ShowSeedEditor() {}

}  // namespace mirvanel::fennimo
