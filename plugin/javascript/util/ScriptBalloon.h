// Balloon notices of scripts, shown through the host's balloon service at the
// widget the script manager registers (its status bar). Widgets live on the
// window's thread, so the notice is shown there.
#pragma once

#include <cstdint>
#include <string>

class QWidget;

namespace mirvanel {

class IUnknown;

class ScriptBalloon {
public:
  // The manager registers its host interface and anchor at start and clears
  // them (nulls) before either goes.
  static void SetTarget(IUnknown* host, QWidget* anchor);

  // Window thread: asks the host for its balloon service, sets the time-out
  // and the title and shows the text at the anchor. kind 0 information,
  // 1 warning, other error. Nothing when no host or no service is there.
  static void Show(const std::string& text, const std::string& title, int kind, std::int32_t timeoutMs);

  static std::uint8_t IconOf(int kind);
};

}  // namespace mirvanel
