// Which of the program's windows the program itself last saw take the keys:
// the window system's focus events, as the program handles them. Qt counts a
// modal dialog focused as soon as it shows; what the program asks of the
// window manager in answer to the real focus change comes only when it
// handles that event.
#pragma once

#include <xcb/xcb.h>

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QWidget>

namespace mirvanel::test::x {

class FocusEventsSeen : public QAbstractNativeEventFilter {
public:
  FocusEventsSeen() { QAbstractEventDispatcher::instance()->installNativeEventFilter(this); }
  ~FocusEventsSeen() override {
    if (auto* dispatcher = QAbstractEventDispatcher::instance()) dispatcher->removeNativeEventFilter(this);
  }

  // The program has handled the event that gave w the keys, and no other since.
  bool Holds(const QWidget* w) const { return w && focused_ == w->winId(); }

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
    if (type != "xcb_generic_event_t") return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    const int kind = event->response_type & ~0x80;
    if (kind != XCB_FOCUS_IN && kind != XCB_FOCUS_OUT) return false;
    const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
    // Events only for the pointer being over a window say nothing of the keys.
    if (focus->detail == XCB_NOTIFY_DETAIL_POINTER) return false;
    if (kind == XCB_FOCUS_IN)
      focused_ = focus->event;
    else if (focused_ == focus->event)
      focused_ = 0;
    return false;
  }

private:
  WId focused_ = 0;
};

}  // namespace mirvanel::test::x
