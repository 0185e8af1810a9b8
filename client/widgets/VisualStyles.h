// The other platform's visual-style drawing library has no counterpart here:
// Qt's styles theme every window. The module stays, empty, for code that asks.
#pragma once

namespace mirvanel::VisualStyles {

// Always false: there is no style library to load.
bool Available();
// The drawing function of that name; always null.
void* Function(const char* name);

}  // namespace mirvanel::VisualStyles
