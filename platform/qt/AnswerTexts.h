// The answer buttons' texts of every Yes/No box, the program's and the
// plug-ins' alike: the keys Y and N as a Korean desktop gives them, and one
// spelling of "No".
#pragma once

namespace mirvanel {

inline constexpr char kYesAnswerText[] = "예(&Y)";
inline constexpr char kNoAnswerText[] = "아니오(&N)";

}  // namespace mirvanel
