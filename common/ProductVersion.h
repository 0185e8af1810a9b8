#pragma once

namespace mirvanel {

// The version this build was made as (the same four numbers its ELF note carries).
constexpr const char* kProductVersion = MIRVANEL_VERSION;

}  // namespace mirvanel
