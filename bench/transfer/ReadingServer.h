// A blog stand-in that costs next to nothing: it reads each request whole,
// answers the XML-RPC calls of an upload and a download with fixed replies,
// and serves the parts of one file from memory. It runs in a process of its
// own, so the benchmark measures the client and not the server.
//
// Of every media upload it keeps the text around the Base64 (so the baseline
// can send the identical body) and a hash of the whole body (so the bench can
// tell that it did).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace mirvanel::bench {

class ReadingServer {
public:
  struct MediaBody {
    std::uint64_t hash = 0;
    std::int64_t length = 0;
    std::string head;  // up to and with "<base64>"
    std::string tail;  // from "</base64>" on
  };

  // Serves file as parts of split bytes at /part/0, /part/1, ...; the index
  // post it hands out lists them.
  ReadingServer(const std::string& file, std::int64_t split);
  ~ReadingServer();
  ReadingServer(const ReadingServer&) = delete;
  ReadingServer& operator=(const ReadingServer&) = delete;

  int Port() const { return port_; }
  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  // The media bodies received since the last call, in order.
  std::vector<MediaBody> TakeMediaBodies() const;

private:
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace mirvanel::bench
