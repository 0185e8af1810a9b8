/*
 * Splits text at one delimiter, appending to the caller's list; "a,,b," yields "a", "", "b" with
 * no trailing empty piece.
 */
#include "updater/ListHelpers.h"

namespace mirvanel::updater {

void SplitString(std::string_view text, std::vector<std::string>& list, char delimiter) {
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != delimiter) continue;
    list.emplace_back(text.substr(start, i - start));
    start = i + 1;
  }
  if (start < text.size()) list.emplace_back(text.substr(start));
}

}  // namespace mirvanel::updater
