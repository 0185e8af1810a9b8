/*
 * Host interface and anchor are file-wide state under one mutex. Show holds that lock for the
 * whole notice, so a SetTarget call that clears them waits until any notice in progress is done.
 */
#include "plugin/javascript/util/ScriptBalloon.h"

#include <mutex>

#include "common/PluginInterfaces.h"

namespace mirvanel {

namespace {

std::mutex mutex;
IUnknown* targetHost = nullptr;  // under mutex
QWidget* targetAnchor = nullptr;  // under mutex

}  // namespace

void ScriptBalloon::SetTarget(IUnknown* host, QWidget* anchor) {
  std::lock_guard lock(mutex);
  targetHost = host;
  targetAnchor = anchor;
}

std::uint8_t ScriptBalloon::IconOf(int kind) {
  return kind == 0 ? kBalloonInformation : kind == 1 ? kBalloonWarning : kBalloonError;
}

void ScriptBalloon::Show(const std::string& text, const std::string& title, int kind, std::int32_t timeoutMs) {
  std::lock_guard lock(mutex);
  if (!targetHost) return;
  void* object = nullptr;
  // The service is fetched anew for each notice, and the reference it hands out is released at the
  // end.
  if (targetHost->QueryInterface(IballoonPlugin_V1::IID, &object) != 0 || !object) return;
  auto* balloon = static_cast<IballoonPlugin_V1*>(object);
  balloon->SetTimeout(timeoutMs);
  balloon->SetTitle(title.c_str());
  balloon->ShowAtControl(text.c_str(), targetAnchor, IconOf(kind));
  balloon->Release();
}

}  // namespace mirvanel
