// Paths from text/uri-list drops, and names made safe for a local folder.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/main/DroppedPaths.h"

namespace mirvanel {
namespace {

// Comment lines, blank lines, other schemes and other hosts are skipped; localhost and an
// upper-case scheme are accepted; percent escapes become raw bytes with no encoding check, and the
// last line is read even without CRLF.
TEST(DroppedPaths, UriListKeepsPathBytes) {
  const QByteArray list =
      "# a comment\r\n"
      "file:///tmp/a%20b.txt\r\n"
      "file://localhost/tmp/%B1%E8%FF.bin\r\n"
      "file://otherhost/tmp/x\r\n"
      "http://example.com/y\r\n"
      "\r\n"
      "FILE:///tmp/%ED%95%9C.txt";
  const std::vector<QByteArray> paths = UriListPaths(list);
  ASSERT_EQ(paths.size(), 3u);
  EXPECT_EQ(paths[0], QByteArray("/tmp/a b.txt"));
  EXPECT_EQ(paths[1], QByteArray("/tmp/\xb1\xe8\xff.bin"));
  EXPECT_EQ(paths[2], QByteArray("/tmp/\xed\x95\x9c.txt"));
}

TEST(DroppedPaths, SafeLocalNameNeverLeavesTheFolder) {
  const std::pair<const char*, const char*> cases[] = {
      {"plain.txt", "plain.txt"}, {"../up.bin", "..up.bin"}, {"..", "_"},      {".", "_"},
      {"a/b\\c:d", "abcd"},       {"<>?*|\"", "_"},         {"x\ny.txt", "xy.txt"},
  };
  // Path separators, drive colons, reserved characters and newlines are removed, and a name that
  // ends up as "." or ".." or empty becomes "_".
  for (const auto& [name, safe] : cases) EXPECT_EQ(SafeLocalName(name), safe) << name;
}

}  // namespace
}  // namespace mirvanel
