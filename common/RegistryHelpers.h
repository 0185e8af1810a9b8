// One registry value named by one path: the key path and the value name joined
// by "\" and split at the last "\" ("software\mirvanel\lastupdatetime"). A
// trailing "\" names the key's default value; a path without "\" names nothing.
// The host, the plug-ins and the update library all compile these in.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/RegistryStore.h"

namespace mirvanel {

// Position (from 1) of the last ch in text; 0 when absent.
int LastCharPos(char ch, std::string_view text);

// Creates missing keys and writes size bytes of data with the given type.
bool RegWriteValue(RegRoot root, std::string_view path, std::uint32_t type, std::uint32_t size,
                   const void* data);

// True only when the value exists with exactly the given type; size and data
// are set then and left untouched otherwise.
bool RegReadValue(RegRoot root, std::string_view path, std::uint32_t type, std::uint32_t& size,
                  std::string& data);

// Stored as REG_SZ with a terminating zero, as other copies expect.
bool WriteRegString(RegRoot root, std::string_view path, std::string_view value);
bool WriteRegInteger(RegRoot root, std::string_view path, std::int32_t value);

// Both leave value untouched when they return false (missing value, another
// type), so callers keep the default they set before the call.
bool ReadRegString(RegRoot root, std::string_view path, std::string& value);
bool ReadRegInteger(RegRoot root, std::string_view path, std::int32_t& value);

}  // namespace mirvanel
