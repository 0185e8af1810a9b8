// Entry points of the plug-in let no exception cross into the host: a
// failure answers 1.
#pragma once

#include <cstdint>

namespace mirvanel::fennimo {

template <typename F>
std::int32_t Guarded(F&& f) noexcept {
  try {
    return f();
  } catch (...) {
    return 1;
  }
}

}  // namespace mirvanel::fennimo
