// The balloon service handed to plug-ins (IballoonPlugin_V1) and used by the
// main window for its own notices: one balloon tip (closing 3000 ms after it
// shows unless told otherwise) and the tray icon's notification balloons.
// One instance, made by the main window on the GUI thread. Plug-ins' job
// threads call it too: every call runs on the GUI thread, the caller waiting
// for its result, so no widget is ever touched from another thread.
#pragma once

#include <cstdint>
#include <memory>

#include <QPointer>

#include "client/widgets/TTrayIcon.h"
#include "common/PluginInterfaces.h"
#include "common/RefCount.h"

namespace mirvanel {

class QtMessageTarget;
class TzAPIBalloon;

class Tballoon final : public IballoonPlugin_V1 {
public:
  static constexpr int kAutoCloseMode = 2;
  static constexpr int kTimeOutMs = 3000;

  // On the GUI thread; one reference for the caller to adopt. tray may be null.
  static Tballoon* Create(TTrayIcon* tray = nullptr) { return new Tballoon(tray); }

  std::int32_t QueryInterface(const TGUID& iid, void** object) noexcept override;
  std::int32_t AddRef() noexcept override { return refs_.add(); }
  std::int32_t Release() noexcept override;

  // The text replaces the lines of any earlier notice; a blank one shows
  // nothing and closes the balloon. A null control shows nothing and gives 1.
  std::int32_t ShowAtControl(const char* text, QWidget* control, std::uint8_t icon) noexcept override;
  std::int32_t ShowAtPoint(const char* text, std::int32_t x, std::int32_t y, std::uint8_t icon) noexcept override;
  std::int32_t IsShowing() noexcept override;
  std::int32_t SetTimeout(std::int32_t milliseconds) noexcept override;
  std::int32_t SetTitle(const char* title) noexcept override;
  std::int32_t ShowTrayBalloon(const char* title, const char* text, std::uint8_t icon,
                               std::int32_t timeoutMs) noexcept override;
  std::int32_t HideTrayBalloon() noexcept override;

  // GUI thread only.
  void SetTrayIcon(TTrayIcon* tray) { tray_ = tray; }
  // From now on every call answers 1 at once, and a caller waiting on another
  // thread is let go: closing does so before joining the plug-ins' threads.
  void Close();
  TzAPIBalloon* Balloon() const { return balloon_; }

  // The tray counts its balloons' time-outs in seconds, the service in
  // milliseconds; 0 or less keeps the desktop's usual time-out.
  static int TraySeconds(std::int32_t milliseconds);

private:
  explicit Tballoon(TTrayIcon* tray);
  ~Tballoon();

  template <class Call>
  std::int32_t OnGuiThread(Call call) noexcept;

  RefCount refs_;
  std::shared_ptr<QtMessageTarget> target_;
  TzAPIBalloon* balloon_;  // owned; freed on the GUI thread
  QPointer<TTrayIcon> tray_;
};

}  // namespace mirvanel
