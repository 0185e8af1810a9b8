/*
 * Turns a raw XCB event handed to a native event filter into an X11ButtonRelease. It accepts the
 * core ButtonRelease and the input extension's release carried in a generic event. The extension's
 * opcode is looked up from Qt's X11 connection and cached.
 */
#include "client/widgets/X11ButtonRelease.h"

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <QGuiApplication>

namespace mirvanel {

namespace {

// The input extension's major opcode on our connection; -1 without it.
int InputOpcode() {
  // This is computed on the first call and kept for the process, so a first call made before the
  // application object exists fixes the result at -1.
  static const int opcode = [] {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection) return -1;
    const xcb_query_extension_reply_t* input = xcb_get_extension_data(connection, &xcb_input_id);
    return input && input->present ? input->major_opcode : -1;
  }();
  return opcode;
}

}  // namespace

std::optional<X11ButtonRelease> ReadX11ButtonRelease(const void* xcbEvent) {
  const auto* event = static_cast<const xcb_generic_event_t*>(xcbEvent);
  // The top bit of response_type marks an event sent with SendEvent; masking it lets such copies
  // match too.
  const int kind = event->response_type & ~0x80;
  if (kind == XCB_BUTTON_RELEASE) {
    const auto* release = static_cast<const xcb_button_release_event_t*>(xcbEvent);
    return X11ButtonRelease{release->event, release->detail, release->time};
  }
  if (kind != XCB_GE_GENERIC) return std::nullopt;
  const auto* generic = static_cast<const xcb_ge_generic_event_t*>(xcbEvent);
  // The extension byte is unsigned, so InputOpcode's -1 never equals it, and without the extension
  // every generic event is refused.
  if (generic->event_type != XCB_INPUT_BUTTON_RELEASE || generic->extension != InputOpcode()) return std::nullopt;
  const auto* release = static_cast<const xcb_input_button_release_event_t*>(xcbEvent);
  return X11ButtonRelease{release->event, release->detail, release->time};
}

}  // namespace mirvanel
