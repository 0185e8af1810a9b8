// Where things live. The program folder (beside the executable) is read-only
// and holds plugin/, sound/, js/ and the update library; what the program
// writes goes to the XDG folders under "mirvanel/", or all into MIRVANEL_HOME.
#pragma once

#include <string>

namespace mirvanel {

// Folder of the running executable, without a trailing "/".
std::string ProgramFolder();

// Folder of the shared object (or executable) that contains the given address,
// so plug-ins and the update library find what lies beside them.
std::string ModuleFolder(const void* addressInModule);

// Writable folders, created (mode 0700) on first use; no trailing "/".
std::string ConfigFolder();  // config.ini
std::string DataFolder();    // main.db, .dat lists, debug log, seed cache, work files
std::string CacheFolder();   // cache-like work files

// The user's download folder: xdg-user-dirs' DOWNLOAD entry, else ~/Downloads.
std::string DownloadFolder();

// $HOME (or /tmp when unset).
std::string HomeFolder();
// An XDG base folder: the variable when it holds an absolute path, else ~/fallback.
std::string XdgBaseFolder(const char* variable, const char* fallback);
// A user folder from user-dirs.dirs ("XDG_<key>_DIR"), else ~/fallback.
std::string XdgUserFolder(const std::string& key, const char* fallback);

// Creates a folder and its parents; true when it exists afterwards.
bool ForceFolders(const std::string& path, unsigned mode = 0755);

}  // namespace mirvanel
