#include <gtest/gtest.h>

#include "platform/Folders.h"
#include "platform/ModuleVersion.h"
#include "tests/support/TestSupport.h"

using namespace mirvanel;

TEST(ModuleVersion, DeliverableCarriesProjectVersion) {
  // Test programs are built as deliverables, so this one carries the note.
  std::string self = ProgramFolder() + "/foundation_platform_test";
  EXPECT_EQ(GetFileVersion(self), MIRVANEL_PROJECT_VERSION);
}

TEST(ModuleVersion, FilesWithoutNoteGiveEmpty) {
  test::TempDir tmp;
  test::WriteFile(tmp.file("text"), "not an elf file at all");
  test::WriteFile(tmp.file("short"), "\x7f" "ELF");
  // A real ELF header whose section table lies past the end of the file.
  std::string self = test::ReadFile(ProgramFolder() + "/foundation_platform_test");
  test::WriteFile(tmp.file("cut"), self.substr(0, 200));
  for (const char* name : {"text", "short", "cut", "missing"}) EXPECT_EQ(GetFileVersion(tmp.file(name)), "") << name;
  EXPECT_EQ(GetFileVersion("/bin/sh"), "");
}
