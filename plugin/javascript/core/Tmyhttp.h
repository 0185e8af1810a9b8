// The script's global "myhttp": one HTTP client per manager window, kept
// across runs (cookies stay), used by one run at a time on its job thread.
// Outside a run (a script read for the list) it does nothing, so the window's
// client is never touched from two threads.
#pragma once

#include <cstdint>
#include <string>

#include "common/httpupload/THTTPSend2.h"

namespace mirvanel {

class TJSEngine;

class Tmyhttp {
public:
  // The response body kept for response(): past this a request fails.
  static constexpr std::size_t kMaxResponse = 256u * 1024 * 1024;

  Tmyhttp();

  // Publishes "myhttp" on the engine's global object, backed by http.
  static bool Add(TJSEngine& engine, Tmyhttp& http);

  httpupload::THTTPSend2 http;
  std::string response;      // body of the last request
  std::int64_t received = 0; // bytes of the last download
};

}  // namespace mirvanel
