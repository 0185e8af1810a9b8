// The program's name as window and message titles show it. Deliberately not
// Qt's application display name: Qt appends that to every window title.
#pragma once

namespace mirvanel {

inline constexpr char kProgramTitle[] = "미르바넬(mirvanel)";

}  // namespace mirvanel
