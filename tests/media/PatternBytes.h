// File contents for download tests: a pattern that repeats nowhere a test
// would notice, and a whole file read back.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

namespace mirvanel::test {

inline std::string PatternBytes(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 131 + i / 977) & 0xFF);
  return s;
}

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace mirvanel::test
