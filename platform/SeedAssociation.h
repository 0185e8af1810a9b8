// Ties the seed extension to the program the desktop way: a shared-mime-info
// package that gives "*.mirvanel" its own type, and a .desktop file that opens
// that type with our executable, both under $XDG_DATA_HOME.
#pragma once

#include <string>

namespace mirvanel {

inline constexpr const char* kSeedMimeType = "application/x-mirvanel";

// $XDG_DATA_HOME/applications/mirvanel.desktop and
// $XDG_DATA_HOME/mime/packages/mirvanel.xml.
std::string SeedDesktopFilePath();
std::string SeedMimePackagePath();

// True when the type is declared for "*.mirvanel" and the .desktop file's Exec
// starts our executable (programPath, absolute) with the seed path.
bool IsSeedExtensionRegistered(const std::string& programPath);

// Writes both files (each through a temporary file and a rename), then runs
// update-mime-database on $XDG_DATA_HOME/mime. False when a file could not be
// written or the database was not rebuilt.
bool RegisterSeedExtension(const std::string& programPath);

// The Exec value for a program path: the path quoted and escaped by the
// Desktop Entry rules, then the file field code.
std::string SeedDesktopExec(const std::string& programPath);

}  // namespace mirvanel
