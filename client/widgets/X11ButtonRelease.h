// A mouse button's release as the X server reports it to one of our windows,
// read from the raw event before Qt decides whether that window may have it.
#pragma once

#include <cstdint>
#include <optional>

namespace mirvanel {

struct X11ButtonRelease {
  std::uint32_t window = 0;  // the window that got it
  std::uint32_t button = 0;  // 1 left, 2 middle, 3 right
  std::uint32_t time = 0;    // the server's time: the same for each copy of one release
};

// For an event Qt hands to native event filters ("xcb_generic_event_t"):
// a core ButtonRelease, or the input extension's one, which Qt asks for
// where the server has it. Nothing for anything else, or off X.
std::optional<X11ButtonRelease> ReadX11ButtonRelease(const void* xcbEvent);

}  // namespace mirvanel
