// The text for a failed desktop start, by the codes DesktopSeam answers.
#pragma once

#include <string>

namespace mirvanel::fennimo {

// Codes above 32 mean success and give "".
std::string ShellExecuteErrorText(int code);

}  // namespace mirvanel::fennimo
