// The debug log "mirvanel.log" in the data folder: the main window appends
// the raw HTTP logs of the transfer jobs (message 2034) and deletes the file
// when it starts.
#pragma once

#include <string>
#include <string_view>

namespace mirvanel {

inline constexpr const char* kDebugLogName = "mirvanel.log";
inline constexpr std::size_t kDebugLogTextMax = 10000;

// DataFolder() + "/mirvanel.log"
std::string DebugLogPath();

// Appends "====== (title) date time ======" and the text cut to its first
// 10000 bytes (never inside a UTF-8 character), creating the file when
// missing. folder: where the log lives; empty means DataFolder(). False when
// the file could not be written.
bool WriteDebugLog(std::string_view title, std::string_view text, const std::string& folder = {});

}  // namespace mirvanel
