/*
 * Decides whether an offered version string is newer than the installed one. Purely numeric texts
 * are split on dots and compared part by part, shortest number first. Any other text falls back to
 * a byte comparison.
 */
#include "updater/UpdateVersion.h"

#include <algorithm>
#include <vector>

namespace mirvanel::updater {
namespace {

// Parts without leading zeros, so numbers of any length compare as numbers.
bool NumericParts(std::string_view text, std::vector<std::string_view>& parts) {
  if (text.empty()) return false;
  size_t start = 0;
  while (true) {
    size_t dot = text.find('.', start);
    std::string_view part = text.substr(start, dot == std::string_view::npos ? dot : dot - start);
    // An empty part, as in "1..2" or "1.", makes the text non-numeric.
    if (part.empty()) return false;
    for (char c : part)
      if (c < '0' || c > '9') return false;
    while (part.size() > 1 && part.front() == '0') part.remove_prefix(1);
    parts.push_back(part);
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

int CompareNumber(std::string_view a, std::string_view b) {
  // With leading zeros gone, a longer part is the larger number: "10" against "9" gives 1.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

bool IsNewerVersion(std::string_view installed, std::string_view offered) {
  std::vector<std::string_view> have, offer;
  if (NumericParts(installed, have) && NumericParts(offered, offer)) {
    size_t n = std::max(have.size(), offer.size());
    for (size_t i = 0; i < n; ++i) {
      std::string_view a = i < have.size() ? have[i] : "0";
      std::string_view b = i < offer.size() ? offer[i] : "0";
      if (int c = CompareNumber(a, b); c != 0) return c < 0;
    }
    return false;
  }
  return installed < offered;
}

}  // namespace mirvanel::updater
