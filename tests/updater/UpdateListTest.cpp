// Reading list lines, comparing versions, placing targets and finding
// pending files: the rules every update decision rests on.
#include <gtest/gtest.h>

#include <utility>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "platform/TextCodec.h"
#include "tests/support/TestSupport.h"
#include "common/FieldScrambler.h"
#include "updater/PendingFiles.h"
#include "updater/UpdateLine.h"
#include "updater/UpdateTarget.h"
#include "updater/UpdateVersion.h"

namespace mirvanel::updater {
namespace {

using Kind = UpdateLine::Kind;

TEST(UpdateListLines, SplitAtEveryKindOfLineEnd) {
  EXPECT_EQ(SplitListLines("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(SplitListLines("a\r\n\r\nb\r\n"), (std::vector<std::string>{"a", "", "b"}));
}

TEST(UpdateListLines, KindsAndFields) {
  struct Case {
    const char* line;
    Kind kind;
    size_t fieldsSeen;  // 6, 7 or 8 for file lines
  };
  const Case cases[] = {
      {"# comment, with, commas, a, b, c", Kind::Comment, 0},
      {"", Kind::Skip, 0},
      {"{registry},software\\x\\v,text", Kind::Registry, 0},
      // Four fields: not a registry line, and no scrambled text either.
      {"{registry},software\\x\\v,text,more", Kind::Skip, 0},
      {"{Registry},software\\x\\v,text", Kind::Skip, 0},
      // Trailing empty field is dropped, so this has only two fields.
      {"{registry},software\\x\\v,", Kind::Skip, 0},
      {"a\\,b,,1,0,https://h/f", Kind::File, 6},
      {"a\\,b,,1,0,https://h/f,", Kind::File, 6},  // empty message after the last comma is dropped
      {"a\\,b,,1,90,https://h/f,,x", Kind::File, 8},
      {"a\\,b,,1,90,https://h/f,Ask?", Kind::File, 7},
      {"a,b,c,d,e", Kind::Skip, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    UpdateLine l = ParseUpdateLine(c.line);
    EXPECT_EQ(l.kind, c.kind);
    if (c.kind == Kind::File) {
      EXPECT_EQ(l.hasMessage, c.fieldsSeen >= 7);
      EXPECT_EQ(!l.hash.empty(), c.fieldsSeen >= 8);
    }
  }
}

TEST(UpdateListLines, FileLineFields) {
  UpdateLine l = ParseUpdateLine("{UPDATEPATH}plugin\\x\\,sub\\a.so,software\\m\\v,1.2,90,https://h/a?b=1,Line one<br>two<br>,ab");
  ASSERT_EQ(l.kind, Kind::File);
  EXPECT_FALSE(l.scrambled);
  EXPECT_EQ(l.folder, "{UPDATEPATH}plugin/x/");
  EXPECT_EQ(l.name, "sub/a.so");
  EXPECT_EQ(l.versionKey, "software\\m\\v");  // registry paths keep their backslashes
  EXPECT_EQ(l.version, "1.2");
  EXPECT_EQ(l.code, 90);
  EXPECT_EQ(l.address, "https://h/a?b=1");
  EXPECT_EQ(l.message, "Line one\ntwo\n");
  EXPECT_EQ(l.hash, "ab");
}

TEST(UpdateListLines, ActionCodes) {
  struct Case {
    const char* field;
    int code;
  };
  const Case cases[] = {{"0", 0}, {"97", 97}, {" 5 ", 5}, {"", 0}, {"x", 0}, {"9x", 0}, {"$10", 0}, {"99999999999", 0}};
  for (const auto& c : cases) EXPECT_EQ(ParseActionCode(c.field), c.code) << c.field;
}

TEST(UpdateListLines, ScrambledLineIsUnscrambledAndSplitAgain) {
  // Korean text in code page 949 inside the scrambled line comes out as UTF-8.
  std::string message;
  ASSERT_TRUE(Utf8ToCp949("업데이트?", message));
  std::string plain = "{UPDATEPATH}js\\,a.js,,2.0,90,https://h/a.js," + message;
  UpdateLine l = ParseUpdateLine(EncryptStr(plain, kScrambleKey));
  ASSERT_EQ(l.kind, Kind::File);
  EXPECT_TRUE(l.scrambled);
  EXPECT_EQ(l.folder, "{UPDATEPATH}js/");
  EXPECT_EQ(l.code, 90);
  EXPECT_EQ(l.message, "업데이트?");

  // A scrambled text with fewer than six fields is skipped.
  EXPECT_EQ(ParseUpdateLine(EncryptStr("a,b,c", kScrambleKey)).kind, Kind::Skip);
  // Registry lines are never scrambled: one that unscrambles to a registry line is skipped.
  EXPECT_EQ(ParseUpdateLine(EncryptStr("{registry},a\\b,c", kScrambleKey)).kind, Kind::Skip);
}

TEST(UpdateVersions, Comparison) {
  struct Case {
    const char* installed;
    const char* offered;
    bool newer;
  };
  const Case cases[] = {
      {"1.9.0.0", "1.10.0.0", true},   // numbers, not bytes
      {"1.10.0.0", "1.9.0.0", false},
      {"1.2", "1.2.0.0", false},       // missing parts are 0
      {"1.2.0.0", "1.2.0.1", true},
      {"2.0.0.0", "2.0.0.0", false},   // equal is not newer
      {"", "0.0.0.1", true},           // nothing installed
      {"", "", false},
      {"007.1", "7.1", false},         // leading zeros
      {"99999999999999999999.0", "100000000000000000000.0", true},  // beyond 64 bits
      {"1.0a", "1.0b", true},          // not numbers: bytes
      {"1.0b", "1.0a", false},
      {"1..2", "1.1.2", true},         // an empty part is not a number: bytes ('.' < '1')
      {"1.9", "1.10-beta", false},     // bytes: '9' > '1'
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsNewerVersion(c.installed, c.offered), c.newer) << c.installed << " -> " << c.offered;
}

std::string Real(const std::string& path) {
  char buf[PATH_MAX];
  return realpath(path.c_str(), buf) ? buf : path;
}

TEST(UpdateTargets, StayInsideTheProgramFolder) {
  test::TempDir outer;
  std::string prog = Real(outer.path()) + "/prog";
  mkdir(prog.c_str(), 0755);
  mkdir((prog + "/plugin").c_str(), 0755);
  mkdir((Real(outer.path()) + "/elsewhere").c_str(), 0755);
  ASSERT_EQ(symlink((Real(outer.path()) + "/elsewhere").c_str(), (prog + "/out").c_str()), 0);

  struct Case {
    const char* folder;  // after "\" became "/"
    const char* name;
    const char* target;  // relative to the program folder; nullptr = refused
  };
  const Case cases[] = {
      {"{UPDATEPATH}", "mirvanel", "mirvanel"},
      {"{UPDATEPATH}plugin/", "plug_a.so", "plugin/plug_a.so"},
      {"{UPDATEPATH}new/deeper/", "x", "new/deeper/x"},  // folders still to be made
      {"plugin/", "plug_a.so", "plugin/plug_a.so"},     // no placeholder: relative to the program folder
      {"", "a.txt", "a.txt"},
      {"{UPDATEPATH}./", "a", "a"},
      {"{UPDATEPATH}", "sub/a", "sub/a"},                // the name may carry a folder too
      {"{UPDATEPATH}../", "evil", nullptr},
      {"{UPDATEPATH}plugin/../", "a", nullptr},          // ".." is refused even when it stays inside
      {"{UPDATEPATH}", "../evil", nullptr},
      {"../../etc/", "passwd", nullptr},
      {"/etc/", "passwd", nullptr},
      {"C:/Windows/", "a.dll", nullptr},
      {"{sys}", "a.dll", nullptr},
      {"{win}", "a.ini", nullptr},
      {"{program}x/", "a.exe", nullptr},
      {"{UPDATEPATH}", "", nullptr},
      {"{UPDATEPATH}", "dir/", nullptr},
      {"{UPDATEPATH}out/", "a", nullptr},                // a link that leads outside
      {"{UPDATEPATH}out/deeper/", "a", nullptr},
      {"plugin{UPDATEPATH}", "a", "plugin{UPDATEPATH}a"},  // a placeholder counts only at the start
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.folder) + " + " + c.name);
    UpdateTarget t = ResolveUpdateTarget(c.folder, c.name, prog);
    if (c.target) {
      EXPECT_TRUE(t.ok) << t.reason;
      EXPECT_EQ(t.path, prog + "/" + c.target);
    } else {
      EXPECT_FALSE(t.ok) << t.path;
      EXPECT_FALSE(t.reason.empty());
    }
  }
}

TEST(UpdateTargets, ANulByteIsRefused) {
  test::TempDir dir;
  std::string prog = Real(dir.path());
  using namespace std::string_literals;
  for (auto [folder, name] : {std::pair{"{UPDATEPATH}"s, "a.dat\0.txt"s}, std::pair{"plugin\0/"s, "a.so"s},
                              std::pair{"{UPDATEPATH}"s, "\0"s}}) {
    UpdateTarget t = ResolveUpdateTarget(folder, name, prog);
    EXPECT_FALSE(t.ok) << t.path;
  }
}

TEST(UpdateTargets, InsideIsDecidedByComponentNotByPrefix) {
  EXPECT_TRUE(IsInsideFolder("/opt/prog/a", "/opt/prog"));
  EXPECT_TRUE(IsInsideFolder("/opt/prog//x/./a", "/opt/prog/"));
  EXPECT_FALSE(IsInsideFolder("/opt/program/a", "/opt/prog"));
  EXPECT_FALSE(IsInsideFolder("/opt/prog", "/opt/prog"));
  EXPECT_FALSE(IsInsideFolder("/opt", "/opt/prog"));
}

TEST(PendingFiles, FoundAtAnyDepthButNotThroughLinks) {
  test::TempDir dir;
  std::string prog = dir.path() + "/prog", outside = dir.path() + "/outside";
  mkdir(prog.c_str(), 0755);
  mkdir(outside.c_str(), 0755);
  test::WriteFile(outside + "/x.update", "n");
  ASSERT_EQ(symlink(outside.c_str(), (prog + "/linked").c_str()), 0);
  ASSERT_EQ(symlink((outside + "/x.update").c_str(), (prog + "/l.update").c_str()), 0);
  mkdir((prog + "/dir.update").c_str(), 0755);  // a folder with the suffix is searched, not found
  test::WriteFile(prog + "/.update", "");        // no name before the suffix
  test::WriteFile(prog + "/a.updates", "");
  EXPECT_FALSE(FindUpdateFiles(prog));
  EXPECT_TRUE(ListPendingFiles(prog).empty());

  std::string deep = prog + "/a/b/c/d";
  std::string cmd = "mkdir -p " + deep;
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  test::WriteFile(deep + "/lib.so.UPDATE", "n");
  EXPECT_TRUE(FindUpdateFiles(prog));
  EXPECT_EQ(ListPendingFiles(prog), std::vector<std::string>{deep + "/lib.so.UPDATE"});
}

TEST(PendingFiles, ApplyKeepsPermissionsAndRemovesWhatCannotBeApplied) {
  test::TempDir dir;
  std::string p = dir.path();
  test::WriteFile(p + "/tool", "old");
  chmod((p + "/tool").c_str(), 0750);
  test::WriteFile(p + "/tool.update", "new");
  chmod((p + "/tool.update").c_str(), 0600);
  mkdir((p + "/folder").c_str(), 0755);
  test::WriteFile(p + "/folder.update", "cannot replace a folder");
  mkdir((p + "/sub").c_str(), 0755);
  test::WriteFile(p + "/sub/fresh.txt.update", "fresh");

  std::vector<std::string> logged;
  EXPECT_EQ(ApplyPendingFiles(p, [&](const std::string& t) { logged.push_back(t); }), 2);
  EXPECT_EQ(test::ReadFile(p + "/tool"), "new");
  struct stat st;
  ASSERT_EQ(stat((p + "/tool").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0750u);
  EXPECT_EQ(test::ReadFile(p + "/sub/fresh.txt"), "fresh");
  EXPECT_EQ(access((p + "/folder.update").c_str(), F_OK), -1);
  EXPECT_EQ(logged.size(), 1u);
  EXPECT_FALSE(FindUpdateFiles(p));
}

}  // namespace
}  // namespace mirvanel::updater
