// Creating and renaming entries without ever replacing one that exists.
#pragma once

#include <string>

namespace mirvanel::ShellFileNames {

// Empty text when the name can be a single entry of a folder; otherwise why not.
// "/" cannot be part of a name; "", "." and ".." name no new entry. A "\" is an
// ordinary character here.
std::string CheckNewName(const std::string& name);

// Each returns empty text on success, else the reason.
std::string MakeFolder(const std::string& dir, const std::string& name);
// Renames dir/oldName to dir/newName; fails when newName exists (case counts).
std::string RenameNoReplace(const std::string& dir, const std::string& oldName, const std::string& newName);
// Moves a path to another, refusing to replace anything.
std::string MoveNoReplace(const std::string& from, const std::string& to);

}  // namespace mirvanel::ShellFileNames
