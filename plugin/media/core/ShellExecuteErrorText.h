// The text for a failed desktop start, and the code each failure of the
// desktop's handler stands for.
#pragma once

#include <string>

#include "platform/OpenFailure.h"

namespace mirvanel::fennimo {

// Codes above 32 mean success and give "".
inline constexpr int kDesktopStarted = 33;
std::string ShellExecuteErrorText(int code);

// 2 no such file, 5 not readable, 31 nothing opens it (no xdg-open included);
// above 32 when it opened.
int ShellExecuteCode(OpenFailure failure);

}  // namespace mirvanel::fennimo
