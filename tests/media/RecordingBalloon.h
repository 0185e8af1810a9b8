// The host's balloon service for tests: remembers every call.
#pragma once

#include <string>
#include <vector>

#include "common/PluginInterfaces.h"

namespace mirvanel::test {

// Each show is recorded with the title and timeout set before it, so the order of calls matters.
// Tray calls are refused with 1.
class RecordingBalloon final : public IballoonPlugin_V1 {
public:
  struct Shown {
    std::string text;
    std::string title;
    int timeoutMs = 0;
    std::uint8_t icon = 0;
    QWidget* control = nullptr;
    // Both x and y stay −1 for a balloon shown at a control.
    int x = -1, y = -1;
  };
  std::vector<Shown> shown;

  // Shared and outliving the plug-ins: the count is kept but never frees.
  std::int32_t QueryInterface(const TGUID& iid, void** object) noexcept override {
    // A null out-pointer or an unknown interface gives 1. A match returns this same object and
    // counts the reference.
    if (!object) return 1;
    if (iid == IUnknown::IID || iid == IballoonPlugin_V1::IID) {
      *object = static_cast<IballoonPlugin_V1*>(this);
      AddRef();
      return 0;
    }
    *object = nullptr;
    return 1;
  }
  std::int32_t AddRef() noexcept override { return ++refs; }
  std::int32_t Release() noexcept override { return --refs; }

  std::int32_t ShowAtControl(const char* text, QWidget* control, std::uint8_t icon) noexcept override {
    shown.push_back({text ? text : "", title_, timeout_, icon, control});
    return 0;
  }
  std::int32_t ShowAtPoint(const char* text, std::int32_t x, std::int32_t y, std::uint8_t icon) noexcept override {
    shown.push_back({text ? text : "", title_, timeout_, icon, nullptr, x, y});
    return 0;
  }
  std::int32_t IsShowing() noexcept override { return shown.empty() ? 1 : 0; }
  std::int32_t SetTimeout(std::int32_t milliseconds) noexcept override {
    timeout_ = milliseconds;
    return 0;
  }
  std::int32_t SetTitle(const char* title) noexcept override {
    title_ = title ? title : "";
    return 0;
  }
  std::int32_t ShowTrayBalloon(const char*, const char*, std::uint8_t, std::int32_t) noexcept override { return 1; }
  std::int32_t HideTrayBalloon() noexcept override { return 1; }

  // The count starts at 1, and Release only decrements it.
  int refs = 1;

private:
  std::string title_;
  int timeout_ = 0;
};

}  // namespace mirvanel::test
