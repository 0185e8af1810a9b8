#include "platform/audio/UrlAudioSource.h"

#include <strings.h>

namespace mirvanel {

bool UrlAudioSource::IsSupported(const std::string& url) {
  return strncasecmp(url.c_str(), "http://", 7) == 0 || strncasecmp(url.c_str(), "https://", 8) == 0;
}

}  // namespace mirvanel
