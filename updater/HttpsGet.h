// One GET over HTTP or HTTPS for the update library, with certificate and
// host name verification. The project's HTTP client takes its place once it
// is available to this library.
#pragma once

#include <string>

#include "updater/UpdateServices.h"

namespace mirvanel::updater {

UpdateReply HttpsGet(const std::string& url, int timeoutMs);

}  // namespace mirvanel::updater
