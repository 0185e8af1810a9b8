/*
 * Both functions ask the host for its balloon interface through QueryInterface, give it the title
 * and timeout, then show the text either beside a widget or at a screen point. Without a host or
 * without the interface they do nothing.
 */
#include "plugin/media/windows/HostBalloon.h"

#include "common/ComPtr.h"
#include "common/PluginInterfaces.h"

namespace mirvanel::fennimo {

namespace {

ComPtr<IballoonPlugin_V1> Balloon(IPluginHost_V1* host, const std::string& title, std::int32_t timeoutMs) {
  if (!host) return {};
  void* object = nullptr;
  // A non-zero result or a null object both mean the host offers no balloon, and an empty pointer
  // is returned.
  if (host->QueryInterface(IballoonPlugin_V1::IID, &object) != 0 || !object) return {};
  ComPtr<IballoonPlugin_V1> balloon = ComPtr<IballoonPlugin_V1>::Adopt(static_cast<IballoonPlugin_V1*>(object));
  balloon->SetTimeout(timeoutMs);
  balloon->SetTitle(title.c_str());
  return balloon;
}

}  // namespace

void ShowHostBalloon(IPluginHost_V1* host, const std::string& text, const std::string& title, QWidget* window,
                     std::int32_t timeoutMs, std::uint8_t icon) {
  // The pointer tests false when Balloon failed, so nothing is shown.
  if (auto balloon = Balloon(host, title, timeoutMs)) balloon->ShowAtControl(text.c_str(), window, icon);
}

void ShowHostBalloonAt(IPluginHost_V1* host, const std::string& text, const std::string& title, std::int32_t x,
                       std::int32_t y, std::int32_t timeoutMs, std::uint8_t icon) {
  if (auto balloon = Balloon(host, title, timeoutMs)) balloon->ShowAtPoint(text.c_str(), x, y, icon);
}

}  // namespace mirvanel::fennimo
