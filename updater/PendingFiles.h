// Downloads that wait for the program to end: the target's name + ".update".
// The library looks for them at start and the launcher puts them in place;
// both use this one definition of what is pending, so whatever the library
// reports the launcher either applies or removes, and the program cannot
// restart in a loop.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvanel::updater {

inline constexpr std::string_view kPendingSuffix = ".update";
inline constexpr std::string_view kReplacementSuffix = ".new";

// A name whose extension, lower-cased, is ".update" (with a name before it).
bool IsPendingName(std::string_view name);

// Regular files with a pending name anywhere below folder, in folders this
// process may write to; symbolic links are neither followed nor reported.
std::vector<std::string> ListPendingFiles(const std::string& folder);

// Stops at the first find.
bool FindUpdateFiles(const std::string& folder);

// Renames source over target; source first takes the permission bits of the
// file it replaces. False (with the reason) when the target is a folder or
// the rename fails; source is then left as it was.
bool MoveIntoPlace(const std::string& source, const std::string& target, std::string& error);

// Puts every pending file below folder in place; one that cannot be applied
// is removed. Returns the number applied.
int ApplyPendingFiles(const std::string& folder, const std::function<void(const std::string&)>& log);

}  // namespace mirvanel::updater
