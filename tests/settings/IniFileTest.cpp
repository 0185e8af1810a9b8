/*
 * Tests IniFile's text parsing, typed reads, in-place writes and saving to disk. Most tests build
 * an IniFile from text with FromText, then check Read results or the Text() output after a write.
 * The last two tests save into a temp folder and inspect file contents, modes, symlinks and
 * leftover folder entries.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "engine/IniFile.h"
#include "tests/support/TestSupport.h"

using namespace mirvanel;
using mirvanel::test::ReadFile;
using mirvanel::test::TempDir;
using mirvanel::test::WriteFile;

namespace {

// Builds an IniFile straight from text without touching the disk.
IniFile FromText(const std::string& text) {
  IniFile ini;
  ini.SetText(text);
  return ini;
}

// Sorted so that the comparison does not depend on the order in which directory_iterator yields
// entries.
std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

TEST(IniFile, ReadsTheFirstMatchIgnoringCase) {
  // Sections and keys match ignoring case and surrounding blanks. Only the first matching section
  // and key count. Lines before any section and lines without '=' name no key, and a value keeps
  // every '=' after the first.
  IniFile ini = FromText(
      "orphan=before any section\n"
      "[Other]\n"
      "a=other\n"
      "[CONFIG]\n"
      "; a=comment\n"
      "  A  =  first value  \n"
      "a=second\n"
      "empty=\n"
      "no equals sign\n"
      "url=http://h/?x=1&y=2\n"
      "[config]\n"
      "later=only in the second section\n");
  struct Case {
    const char* section;
    const char* key;
    const char* expected;  // nullptr: absent
  } cases[] = {
      {"config", "a", "first value"}, {"Config", "A", "first value"}, {"other", "A", "other"},
      {"config", "empty", ""},        {"config", "url", "http://h/?x=1&y=2"},
      {"config", "orphan", nullptr},  {"config", "later", nullptr},   {"missing", "a", nullptr},
      {"config", "; a", nullptr},     {"config", "no equals sign", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.section) + "/" + c.key);
    auto v = ini.Read(c.section, c.key);
    if (c.expected == nullptr) {
      EXPECT_FALSE(v.has_value());
      // An absent key makes ReadString return the supplied default.
      EXPECT_EQ(ini.ReadString(c.section, c.key, "dflt"), "dflt");
    } else {
      ASSERT_TRUE(v.has_value());
      EXPECT_EQ(*v, c.expected);
    }
  }
}

TEST(IniFile, IntegersAndFlags) {
  // Accepts signed decimal and $ or 0x hex; $FFFFFFFF becomes -1 as a 32-bit pattern, while
  // anything past 32 bits, partly numeric, empty or with an inner blank yields the default 99.
  struct Case {
    const char* text;
    std::int32_t expected;
  } cases[] = {
      {"12", 12},           {"-3", -3},         {"+4", 4},           {"$1F", 31},
      {"0x1f", 31},         {"$FFFFFFFF", -1},  {"2147483647", INT32_MAX},
      {"-2147483648", INT32_MIN},               {"2147483648", 99},  {"99999999999", 99},
      {"$1FFFFFFFF", 99},   {"12abc", 99},      {"1.5", 99},         {"", 99},
      {"abc", 99},          {"-", 99},          {"$", 99},           {"0x", 99},
      {"1 2", 99},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    IniFile ini = FromText(std::string("[s]\nk=") + c.text + "\n");
    EXPECT_EQ(ini.ReadInteger("s", "k", 99), c.expected);
  }
  // Any integer other than 0 reads as true and 0 as false; text that is not an integer, such as
  // yes or an empty value, gives the default.
  struct Flag {
    const char* text;
    bool def;
    bool expected;
  } flags[] = {{"0", true, false}, {"1", false, true}, {"2", false, true}, {"-1", false, true},
               {"yes", false, false}, {"yes", true, true}, {"", true, true}};
  for (const auto& f : flags) {
    SCOPED_TRACE(f.text);
    EXPECT_EQ(FromText(std::string("[s]\nk=") + f.text + "\n").ReadBool("s", "k", f.def), f.expected);
  }
  // A missing key also gives the default.
  EXPECT_TRUE(FromText("").ReadBool("s", "k", true));
}

TEST(IniFile, WritingChangesOnlyItsOwnLines) {
  // A replaced line keeps the stored key spelling and loses the blanks around '='. A new key goes
  // after the section's last non-blank line, and a missing section is appended after a blank line.
  // Inner line breaks become a space and trailing ones go, so a value cannot add a key. CR LF
  // endings and a byte order mark are kept.
  struct Case {
    const char* name;
    const char* before;
    const char* key;
    const char* value;
    const char* after;
  } cases[] = {
      {"replaces in place, keeping the key's spelling", "; top\n[config]\nC_Key = old\nother=1\n", "c_key", "new",
       "; top\n[config]\nC_Key=new\nother=1\n"},
      {"adds at the end of the section, before blank lines", "[config]\na=1\n\n[next]\nb=2\n", "c", "3",
       "[config]\na=1\nc=3\n\n[next]\nb=2\n"},
      {"adds to a section at the end of the file", "[config]\na=1", "c", "3", "[config]\na=1\nc=3\n"},
      {"adds to an empty section followed by another", "[config]\n[next]\n", "c", "3", "[config]\nc=3\n[next]\n"},
      {"adds the section to an empty file", "", "c", "3", "[config]\nc=3\n"},
      {"adds the section after other lines", "[other]\nx=1\n", "c", "3", "[other]\nx=1\n\n[config]\nc=3\n"},
      {"only the first of two sections", "[config]\na=1\n[config]\nc=old\n", "c", "3",
       "[config]\na=1\nc=3\n[config]\nc=old\n"},
      {"line breaks cannot start another key", "[config]\n", "c", "x\nc_enablelog=1\r\n",
       "[config]\nc=x c_enablelog=1\n"},
      {"keeps CR LF line ends", "[config]\r\na=1\r\n", "a", "2", "[config]\r\na=2\r\n"},
      {"keeps a byte order mark", "\xEF\xBB\xBF[config]\na=1\n", "a", "2", "\xEF\xBB\xBF[config]\na=2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    IniFile ini = FromText(c.before);
    ini.WriteString("config", c.key, c.value);
    EXPECT_EQ(ini.Text(), c.after);
  }
}

// A lone CR ends a line for every other reader of the file; kept inside a
// line it would hide a key here that they see, and a save would keep it so.
TEST(IniFile, ALoneCrEndsALine) {
  // A lone CR splits lines just as CR LF does; this text, which starts with CR LF, comes back with
  // CR LF throughout, while one using only lone CRs comes back with LF and gains a final line end.
  IniFile ini = FromText("[config]\r\nc_a=1\rc_enablelog=1\r\nc_b=2\r");
  EXPECT_EQ(ini.ReadString("config", "c_a", "?"), "1");
  EXPECT_EQ(ini.ReadString("config", "c_enablelog", "?"), "1");
  EXPECT_EQ(ini.ReadString("config", "c_b", "?"), "2");
  EXPECT_EQ(ini.Text(), "[config]\r\nc_a=1\r\nc_enablelog=1\r\nc_b=2\r\n");
  EXPECT_EQ(FromText("[config]\ra=1\rb=2").Text(), "[config]\na=1\nb=2\n");
}

TEST(IniFile, SaveReplacesTheFileWhole) {
  TempDir tmp;
  std::string path = tmp.file("sub/dir/config.ini");
  IniFile ini;
  ASSERT_TRUE(ini.Load(path)) << "a missing file reads as empty";
  ini.WriteInteger("config", "a", 1);
  ASSERT_TRUE(ini.Save(path)) << "creates the folder";
  EXPECT_EQ(ReadFile(path), "[config]\na=1\n");
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // A newly created file gets mode 0600.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // An existing file keeps its mode; a link keeps pointing at the file it named.
  chmod(path.c_str(), 0640);
  // Saving through a symlink writes the file it names; the link stays a link and the target keeps
  // its 0640 mode.
  std::string link = tmp.file("link.ini");
  ASSERT_EQ(symlink(path.c_str(), link.c_str()), 0);
  ini.WriteInteger("config", "a", 2);
  ASSERT_TRUE(ini.Save(link));
  EXPECT_EQ(ReadFile(path), "[config]\na=2\n");
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(FolderEntries(tmp.file("sub/dir")), std::vector<std::string>{"config.ini"}) << "no temporary left";
}

TEST(IniFile, FailedSaveLeavesNothingBehind) {
  TempDir tmp;
  // A folder where the file should be: the rename fails after the temporary was written.
  std::string path = tmp.file("config.ini");
  // A folder at the file's path makes Load fail and makes Save fail after writing its temporary.
  ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
  WriteFile(path + "/keep", "x");
  IniFile ini;
  EXPECT_FALSE(ini.Load(path)) << "a file that cannot be read is not an empty one";
  ini.WriteInteger("config", "a", 1);
  EXPECT_FALSE(ini.Save(path));
  // Only the folder remains, with its contents intact, so the temporary is gone after the failed
  // save.
  EXPECT_EQ(FolderEntries(tmp.path()), std::vector<std::string>{"config.ini"});
  EXPECT_EQ(ReadFile(path + "/keep"), "x");
  // The folder cannot be created because a file stands in its way.
  WriteFile(tmp.file("plain"), "");
  // Save also fails when a parent folder cannot be created.
  EXPECT_FALSE(ini.Save(tmp.file("plain/config.ini")));
}
