/*
 * Checks the seed file association. It covers how the program path is quoted into the desktop
 * entry's Exec line, and that registering under XDG_DATA_HOME writes the entry and type, after
 * which it is detected for that exact program only. It also checks that removing the type
 * declaration makes it undetected again.
 */
#include <gtest/gtest.h>

#include "platform/SeedAssociation.h"
#include "tests/support/TestSupport.h"

namespace mirvanel {
namespace {

TEST(SeedAssociation, ExecQuotesThePathByTheDesktopEntryRules) {
  struct Case {
    std::string path;
    std::string exec;
  } cases[] = {
      {"/usr/bin/mirvanel", R"("/usr/bin/mirvanel" %f)"},
      {"/opt/my apps/mirvanel", R"("/opt/my apps/mirvanel" %f)"},
      {R"(/tmp/a"b$c`d)", R"("/tmp/a\\"b\\$c\\`d" %f)"},
      {"/tmp/100%/mirvanel", R"("/tmp/100%%/mirvanel" %f)"},
      {R"(/tmp/back\slash)", R"("/tmp/back\\\\slash" %f)"},
  };
  // Going by the cases, the path goes in double quotes; a double quote, dollar, backtick or
  // backslash gains a backslash, which the file's string escaping then doubles. Percent is
  // doubled, and %f follows.
  for (const Case& c : cases) EXPECT_EQ(SeedDesktopExec(c.path), c.exec) << c.path;
}

TEST(SeedAssociation, RegistersTypeAndProgramUnderTheDataHome) {
  test::TempDir dir;
  test::ScopedEnv data("XDG_DATA_HOME", dir.path().c_str());
  // Quotes, a percent sign and $HOME in one path exercise every escape at once.
  const std::string program = "/opt/blog \"storage\"/100% $HOME/mirvanel";
  EXPECT_FALSE(IsSeedExtensionRegistered(program));

  ASSERT_TRUE(RegisterSeedExtension(program));
  EXPECT_EQ(SeedDesktopFilePath(), dir.file("applications/mirvanel.desktop"));
  std::string desktop = test::ReadFile(SeedDesktopFilePath());
  EXPECT_NE(desktop.find("Exec=" + SeedDesktopExec(program) + "\n"), std::string::npos);
  EXPECT_NE(desktop.find("MimeType=application/x-mirvanel;\n"), std::string::npos);
  // update-mime-database ran: the glob reached the compiled database.
  EXPECT_NE(test::ReadFile(dir.file("mime/globs2")).find("application/x-mirvanel:*.mirvanel"), std::string::npos);

  EXPECT_TRUE(IsSeedExtensionRegistered(program));
  EXPECT_FALSE(IsSeedExtensionRegistered("/opt/blog \"storage\"/100% $HOME/other"));

  // A moved program registers again and takes the entry over.
  ASSERT_TRUE(RegisterSeedExtension("/new place/mirvanel"));
  EXPECT_TRUE(IsSeedExtensionRegistered("/new place/mirvanel"));
  EXPECT_FALSE(IsSeedExtensionRegistered(program));
}

TEST(SeedAssociation, AMissingTypeDeclarationIsNotARegistration) {
  test::TempDir dir;
  test::ScopedEnv data("XDG_DATA_HOME", dir.path().c_str());
  ASSERT_TRUE(RegisterSeedExtension("/usr/bin/mirvanel"));
  // Overwriting the package with an empty mime-info root removes the type while the desktop entry
  // stays.
  test::WriteFile(SeedMimePackagePath(), "<mime-info/>");
  EXPECT_FALSE(IsSeedExtensionRegistered("/usr/bin/mirvanel"));
}

}  // namespace
}  // namespace mirvanel
