// The outside music search site of the file-list commands. A reserved name
// until the product has a site of its own.
#pragma once

namespace mirvanel::fennimo {

inline constexpr const char* kSearchSite = "http://search.mirvanel.example";
inline constexpr const char* kLyricsQuery = "/lyrics/?keyword=%s";
inline constexpr const char* kRelatedVideoQuery = "/ucc/?range=0&isrelate=1&keyword=%s";

}  // namespace mirvanel::fennimo
