// Clean-up of the catalogue's backup folder. Only regular files whose names
// do not begin with "." count; sub-folders and dot-files are never touched.
#pragma once

#include <ctime>
#include <string>
#include <vector>

namespace mirvanel {

// The backups the clean-ups consider.
std::vector<std::string> BackupFiles(const std::string& folder);

// The automatic clean-up: the two newest backups always stay; each older one
// is deleted when it is more than 2.0 days older than now. Returns how many
// were deleted.
int CleanBackups(const std::string& folder, std::time_t now);

// The clean-up by hand: deletes every backup. Returns how many were deleted.
int DeleteBackups(const std::string& folder);

}  // namespace mirvanel
