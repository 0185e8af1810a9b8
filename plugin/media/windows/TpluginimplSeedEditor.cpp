// Command 4: the seed-file editor, shown modally.
#include "plugin/media/windows/Tpluginimpl.h"
#include "plugin/media/windows/Tfrmseed.h"

namespace mirvanel::fennimo {

void Tpluginimpl::ShowSeedEditor() {
  Tfrmseed editor(context_, context_.applicationWindow);
  editor.exec();
}

}  // namespace mirvanel::fennimo
