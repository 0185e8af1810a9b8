// File, folder and process chores every deliverable shares. Paths are bytes
// (file names need not be UTF-8) and use "/".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ModuleVersion.h"  // GetFileVersion: the four-number version of a file

namespace mirvanel {

// The program's folder with a trailing "/".
void GetAppPath(std::string& folder);

// Deletes the files (not folders, not dot-files) in folder whose extension
// equals ext ignoring case, or every file for "*.*". Not recursive; failures ignored.
void DeleteFilesByExt(const std::string& folder, const std::string& ext);

// Size of the entry at path; 0 when it does not exist.
int64_t GetFileSize64(const std::string& path);

// path when nothing of that name exists, else "name[n].ext" for the first free n.
void GetUniqueFileName(const std::string& path, std::string& result);

// Maps the other platform's special-folder numbers to XDG folders (table in
// docs/helpers.md), with a trailing "/". Throws std::runtime_error for a number
// that has no counterpart here.
void GetSpecialFolder(int csidl, std::string& path);

// Starts a program from an argument list (no shell), looked up in PATH;
// "shown" is kept for callers' sake: on this desktop every program decides its
// own window. Returns the process id, or -1 when it could not be started.
// folder, when given, is the program's working folder. Nobody waits for the
// program, it is not ended when we are, and it never stays behind as a zombie.
int RunProgram(const std::vector<std::string>& arguments, bool shown, const std::string& folder = {});

// Splits a command line taken from data into arguments: blanks separate,
// double quotes group (the quotes themselves dropped).
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

}  // namespace mirvanel
