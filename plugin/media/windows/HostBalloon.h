// Notices through the host's shared balloon service; nothing when the host
// has none.
#pragma once

#include <cstdint>
#include <string>

class QWidget;

namespace mirvanel {
class IPluginHost_V1;
}

namespace mirvanel::fennimo {

void ShowHostBalloon(IPluginHost_V1* host, const std::string& text, const std::string& title, QWidget* window,
                     std::int32_t timeoutMs, std::uint8_t icon);
void ShowHostBalloonAt(IPluginHost_V1* host, const std::string& text, const std::string& title, std::int32_t x,
                       std::int32_t y, std::int32_t timeoutMs, std::uint8_t icon);

}  // namespace mirvanel::fennimo
