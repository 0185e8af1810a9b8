/*
 * Implements the balloon plug-in interface. Each call is wrapped in a std::function and sent
 * through a QtMessageTarget, whose handler runs it and returns its result to the caller. Results
 * use 0 for success and 1 for failure, including when the call throws or the target is gone. The
 * object counts its own references and deletes itself when Release drops the last one. It owns a
 * TzAPIBalloon for balloons at a control or a point and forwards tray balloons to a TTrayIcon it
 * does not own.
 */
#include "client/widgets/Tballoon.h"

#include <functional>

#include <QStringList>
#include <QThread>

#include "client/widgets/TzAPIBalloon.h"
#include "platform/qt/QtMessageTarget.h"

namespace mirvanel {

namespace {

using GuiCall = std::function<std::int32_t()>;

// The one message of the service's target: run the call wParam points to.
constexpr unsigned kRunCall = 1;

// A null pointer gives a null QString rather than a crash in the conversion.
QString FromUtf8(const char* text) { return text ? QString::fromUtf8(text) : QString(); }

// Lines as the text holds them, whatever its line breaks.
QStringList Lines(const QString& text) {
  // "\r\n" is replaced before a lone "\r", so a two-character break does not become two lines;
  // "a\r\nb\rc" splits into a, b and c.
  QString t = text;
  t.replace("\r\n", "\n").replace('\r', '\n');
  return t.split('\n');
}

}  // namespace

Tballoon::Tballoon(TTrayIcon* tray) : balloon_(new TzAPIBalloon), tray_(tray) {
  balloon_->SetAutoCloseMode(kAutoCloseMode);
  balloon_->SetTimeOut(kTimeOutMs);
  // Any other message gets 1. wParam holds the address of a GuiCall on the sending side's stack,
  // and an exception from the call becomes 1.
  target_ = QtMessageTarget::create([](unsigned message, WParam wParam, LParam) -> LResult {
    if (message != kRunCall) return 1;
    try {
      return (*reinterpret_cast<GuiCall*>(wParam))();
    } catch (...) {
      return 1;
    }
  });
}

Tballoon::~Tballoon() {
  target_.reset();  // releases any caller still waiting, with 1
  // The last reference may be dropped on a plug-in's thread.
  if (QThread::currentThread() == balloon_->thread()) delete balloon_;
  else balloon_->deleteLater();
}

void Tballoon::Close() { target_->close(); }

template <class Call>
std::int32_t Tballoon::OnGuiThread(Call call) noexcept {
  try {
    // Every kind of lambda becomes one GuiCall type, so a single handler can run them all. run
    // stays on this stack until send returns, which is why its address can travel as wParam.
    GuiCall run = std::move(call);
    return static_cast<std::int32_t>(target_->send(kRunCall, reinterpret_cast<WParam>(&run), 0, 1));
  } catch (...) {
    return 1;
  }
}

std::int32_t Tballoon::QueryInterface(const TGUID& iid, void** object) noexcept {
  if (!object) return 1;
  // Both interface IDs give the same pointer, and a successful query adds a reference that the
  // caller must release.
  if (iid == IUnknown::IID || iid == IballoonPlugin_V1::IID) {
    AddRef();
    *object = static_cast<IballoonPlugin_V1*>(this);
    return 0;
  }
  *object = nullptr;
  return 1;
}

std::int32_t Tballoon::Release() noexcept {
  const std::int32_t n = refs_.drop();
  // Once the count reaches zero the object deletes itself, and only the local count is returned
  // afterwards.
  if (n == 0) delete this;
  return n;
}

std::int32_t Tballoon::ShowAtControl(const char* text, QWidget* control, std::uint8_t icon) noexcept {
  // The text is converted before the call so the lambda holds its own copy; the control is checked
  // when the call runs.
  const QString lines = FromUtf8(text);
  return OnGuiThread([=, this]() -> std::int32_t {
    if (!control) return 1;
    balloon_->SetBalloonIcon(icon);
    balloon_->ClearPrompt();
    balloon_->SetPrompt(Lines(lines));
    balloon_->ShowAtControl(control);
    return 0;
  });
}

std::int32_t Tballoon::ShowAtPoint(const char* text, std::int32_t x, std::int32_t y, std::uint8_t icon) noexcept {
  const QString lines = FromUtf8(text);
  return OnGuiThread([=, this]() -> std::int32_t {
    balloon_->SetBalloonIcon(icon);
    balloon_->ClearPrompt();
    balloon_->SetPrompt(Lines(lines));
    balloon_->ShowAtPoint(x, y);
    return 0;
  });
}

std::int32_t Tballoon::IsShowing() noexcept {
  // The result is inverted: 0 when a balloon is showing, 1 when none is.
  return OnGuiThread([this]() -> std::int32_t { return balloon_->Showing() ? 0 : 1; });
}

std::int32_t Tballoon::SetTimeout(std::int32_t milliseconds) noexcept {
  return OnGuiThread([=, this]() -> std::int32_t {
    balloon_->SetTimeOut(milliseconds);
    return 0;
  });
}

std::int32_t Tballoon::SetTitle(const char* title) noexcept {
  const QString t = FromUtf8(title);
  return OnGuiThread([=, this]() -> std::int32_t {
    balloon_->SetTitle(t);
    return 0;
  });
}

std::int32_t Tballoon::ShowTrayBalloon(const char* title, const char* text, std::uint8_t icon,
                                       std::int32_t timeoutMs) noexcept {
  const QString t = FromUtf8(title);
  const QString x = FromUtf8(text);
  return OnGuiThread([=, this]() -> std::int32_t {
    // A null tray or a refused balloon gives 1; the time-out goes from milliseconds to whole
    // seconds.
    return tray_ && tray_->ShowBalloon(t, x, TraySeconds(timeoutMs), icon) ? 0 : 1;
  });
}

std::int32_t Tballoon::HideTrayBalloon() noexcept {
  return OnGuiThread([this]() -> std::int32_t { return tray_ && tray_->HideBalloon() ? 0 : 1; });
}

// Rounds up so any part of a second counts: 1500 gives 2 and 1000 gives 1. Zero or less gives 0,
// which ShowBalloon turns into its default of 10 seconds.
int Tballoon::TraySeconds(std::int32_t milliseconds) {
  if (milliseconds <= 0) return 0;
  return milliseconds / 1000 + (milliseconds % 1000 != 0 ? 1 : 0);
}

}  // namespace mirvanel
