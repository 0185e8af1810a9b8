/*
 * Stops the build when the configured version text is empty.
 */
#include "common/ProductVersion.h"

namespace mirvanel {
static_assert(kProductVersion[0] != '\0', "the project version must be set in CMake");
}  // namespace mirvanel
