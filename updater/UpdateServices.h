// What the update check needs from the world: the network, the registry,
// other processes and a log. The library fills these with the real ones;
// tests put recorders in their place.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace mirvanel::updater {

struct UpdateReply {
  bool complete = false;  // a status line came and the whole body arrived
  int status = 0;
  std::string body;
};

// Larger lists are refused unread.
inline constexpr std::int64_t kMaxUpdateListBytes = 4 * 1024 * 1024;

struct UpdateServices {
  // The update list, in memory, at most kMaxUpdateListBytes.
  std::function<UpdateReply(const std::string& url)> get;
  // A file: the body goes to the stream (reply.body stays empty); a stream
  // that fails ends the download as incomplete.
  std::function<UpdateReply(const std::string& url, std::ostream& body)> fetch;
  // Values below the local-machine root, named by one path (key path and
  // value name joined by a backslash).
  std::function<bool(const std::string& path, std::string& value)> readRegString;
  std::function<bool(const std::string& path, const std::string& value)> writeRegString;
  // Start a program from an argument list; runAndWait gives its exit code, -1
  // when it could not be started.
  std::function<bool(const std::vector<std::string>& argv)> run;
  std::function<int(const std::vector<std::string>& argv)> runAndWait;
  // Opens a web address with the desktop's default handler.
  std::function<void(const std::string& url)> openAddress;
  std::function<void(const std::string& text)> log;
};

// stopped, when given, is asked now and then during a transfer; true ends
// the transfer at once as incomplete.
UpdateServices SystemUpdateServices(std::function<bool()> stopped = {});

}  // namespace mirvanel::updater
