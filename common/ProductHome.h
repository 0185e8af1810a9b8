// The product's home address, written into new seeds' information by the
// program and by the media plug-in's seed editor alike. A reserved ".example"
// name until there is a real site.
#pragma once

namespace mirvanel {

inline constexpr const char* kProductHomeAddress = "http://www.mirvanel.example";

}  // namespace mirvanel
