/*
 * Stubs: there is no style library, so nothing loads.
 */
#include "client/widgets/VisualStyles.h"

namespace mirvanel::VisualStyles {

bool Available() { return false; }

void* Function(const char*) { return nullptr; }

}  // namespace mirvanel::VisualStyles
