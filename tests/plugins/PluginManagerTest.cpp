/*
 * Drives TPluginManager against real copies of the test plug-in library placed in temporary
 * folders, and against its two list files in a data folder. A folder scan picks libraries whose
 * names match a plug-in pattern regardless of case. It skips names on the switched-off list,
 * directories and pipes, and refuses plug-ins that fail to register or need a newer host. The
 * switched-off list (unuseplugin.dat) and the preview preferences (preferpreview.dat) are read
 * when the manager is built and written back when it is destroyed. Command ids come from a counter
 * that only grows.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>

#include "engine/TPluginManager.h"
#include "tests/plugins/TestPluginLibrary.h"
#include "tests/support/TestSupport.h"

using namespace mirvanel;

namespace {

// Collects each warning the manager would show, so a test can count the warnings and compare their
// exact text.
struct RecordingSink final : PluginWarningSink {
  std::vector<std::string> warnings;
  void ShowWarning(const std::string& text) override { warnings.push_back(text); }
};

// GetName may leave the pointer null; that case becomes an empty string so it can still go into a
// set.
std::string NameOf(IBasePlugin* plugin) {
  const char* name = nullptr;
  plugin->GetName(&name);
  return name ? name : "";
}

// A multiset, because the tests do not fix the order in which plug-ins load, and a name loaded
// twice must still show up twice.
std::multiset<std::string> LoadedNames(const TPluginManager& manager) {
  std::multiset<std::string> names;
  for (int i = 0; i < manager.Count(); ++i) names.insert(NameOf(manager.GetPlugin(i).get()));
  return names;
}

// Reads the log of the library loaded from path; an unloaded library gives an empty log, so this
// is then false.
bool Logged(const std::string& path, const std::string& entry) {
  auto log = test::TestPluginLog(path);
  return std::find(log.begin(), log.end(), entry) != log.end();
}

}  // namespace

// Of the twelve entries placed, only plug_good.so and PLUG_Extra.SO should end up in the manager.
// Each of the others stops at a different check: not a library, no export, a null plug-in, a
// throw, too new, a directory, the wrong name pattern, or switched off.
TEST(PluginManager, ScanLoadsExactlyTheGoodLibraries) {
  test::TempDir folder;
  test::TempDir data;
  test::PlaceTestPlugin("good", folder.file("plug_good.so"));
  // The upper-case name and extension still match, so the pattern match ignores case.
  test::PlaceTestPlugin("extra", folder.file("PLUG_Extra.SO"));
  test::WriteFile(folder.file("plug_bad.so"), "this is text, not a library\n");
  test::PlaceTestPlugin("noexport", folder.file("plug_noexport.so"));
  test::PlaceTestPlugin("null", folder.file("plug_null.so"));
  test::PlaceTestPlugin("throws", folder.file("plug_throws.so"));
  test::PlaceTestPlugin("newer", folder.file("plug_newer.so"));
  // A directory named like a plug-in must be passed over, not loaded.
  ASSERT_EQ(mkdir(folder.file("plug_x.so").c_str(), 0755), 0);
  // Loadable, but not by name: the wrong pattern, and one the user switched off.
  test::PlaceTestPlugin("good", folder.file("other_good.so"));
  test::PlaceTestPlugin("good", folder.file("Plug_Off.So"));
  // The switched-off entry is upper case with a CRLF ending, and it still matches Plug_Off.So.
  test::WriteFile(data.file("unuseplugin.dat"), "PLUG_OFF.SO\r\n");

  RecordingSink sink;
  {
    TPluginManager manager(data.path());
    // The trailing slash must not change which paths the scan builds.
    manager.SetFolder(folder.path() + "/");
    manager.SetHostVersion("1.0.9.0");
    manager.SetWarningSink(&sink);
    manager.LoadPlugins();

    // "Extra" is the name the extra kind reports through GetName, not its file name.
    EXPECT_EQ(LoadedNames(manager), (std::multiset<std::string>{"good", "Extra"}));
    // Count is 2 here, so index 2 is one past the end and gives null, as does the negative index.
    EXPECT_EQ(manager.GetPlugin(2), nullptr);
    EXPECT_EQ(manager.GetPlugin(-1), nullptr);

    // Registered, then refused with the version text exactly as the plug-in gave it.
    ASSERT_EQ(sink.warnings.size(), 1u);
    EXPECT_EQ(sink.warnings[0], "플러그인 \"newer title\" 는(은) 버젼  1.0.10.0  이상이 필요합니다.");
    // A count of 0 rather than -1 means the library was loaded, its object made and then freed
    // after the refusal.
    EXPECT_EQ(test::TestPluginLiveObjects(folder.file("plug_newer.so")), 0);
    EXPECT_TRUE(Logged(folder.file("plug_newer.so"), "destroyed"));

    // Tried and failed without harm; the others were never loaded.
    EXPECT_TRUE(Logged(folder.file("plug_null.so"), "RegisterPlugin"));
    EXPECT_TRUE(Logged(folder.file("plug_throws.so"), "RegisterPlugin"));
    // -1 means the library was never loaded at all, so neither name check let it through.
    EXPECT_EQ(test::TestPluginLiveObjects(folder.file("other_good.so")), -1);
    EXPECT_EQ(test::TestPluginLiveObjects(folder.file("Plug_Off.So")), -1);
    // One live object, held by the manager's own reference.
    EXPECT_EQ(test::TestPluginLiveObjects(folder.file("plug_good.so")), 1);
  }
  // The manager's destruction freed both objects; a count of 0 (not -1) shows the libraries
  // themselves are still mapped.
  EXPECT_EQ(test::TestPluginLiveObjects(folder.file("plug_good.so")), 0);
  EXPECT_EQ(test::TestPluginLiveObjects(folder.file("PLUG_Extra.SO")), 0);
  // The switched-off list is kept, in lower case.
  EXPECT_EQ(test::ReadFile(data.file("unuseplugin.dat")), "plug_off.so\r\n");
}

TEST(PluginManager, RequiredVersionIsTrimmedAndComparedAsNumbers) {
  struct Case {
    const char* kind;  // good needs "  1.0.0.0 ", newer " 1.0.10.0 "
    const char* host;
    bool loads;
  };
  const Case cases[] = {
      {"good", "1.0.0.0", true},   {"good", "0.9.99.99", false}, {"newer", "1.0.9.0", false},
      {"newer", "1.0.10.0", true}, {"newer", "1.1", true},       {"newer", "", false},
  };
  test::TempDir folder;
  test::TempDir data;
  int n = 0;
  for (const auto& c : cases) {
    // A fresh file name for each case, so each load gets a library copy of its own, with its own
    // log and count.
    std::string path = folder.file("plug_" + std::to_string(n++) + ".so");
    test::PlaceTestPlugin(c.kind, path);
    RecordingSink sink;
    TPluginManager manager(data.path());
    manager.SetHostVersion(c.host);
    manager.SetWarningSink(&sink);
    // LoadPlugin returns an empty string on success and a message otherwise; a version refusal
    // also sends exactly one warning to the sink.
    EXPECT_EQ(manager.LoadPlugin(path).empty(), c.loads) << c.kind << " on " << c.host;
    EXPECT_EQ(manager.Count(), c.loads ? 1 : 0) << c.kind << " on " << c.host;
    EXPECT_EQ(sink.warnings.size(), c.loads ? 0u : 1u) << c.kind << " on " << c.host;
  }
}

// Without SetHostVersion, the version is the one the project was built with.
TEST(PluginManager, HostVersionIsTheRunningProgramsOwn) {
  test::TempDir data;
  TPluginManager manager(data.path());
  EXPECT_EQ(manager.HostVersion(), MIRVANEL_PROJECT_VERSION);
}

// A failed load returns a message ending in ": " followed by the path. It loads nothing and sends
// no warning through a sink.
TEST(PluginManager, LoadFailuresSayWhy) {
  test::TempDir folder;
  test::TempDir data;
  test::PlaceTestPlugin("noexport", folder.file("plug_noexport.so"));
  TPluginManager manager(data.path());
  EXPECT_EQ(manager.LoadPlugin(folder.file("plug_missing.so")),
            "플러그인을 읽을 수 없습니다.: " + folder.file("plug_missing.so"));
  EXPECT_EQ(manager.LoadPlugin(folder.file("plug_noexport.so")),
            "\"RegisterPlugin\" 펑션을 찾을수 없습니다.: " + folder.file("plug_noexport.so"));
  EXPECT_EQ(manager.Count(), 0);
  // A null plug-in is refused, not stored.
  EXPECT_FALSE(manager.AddPlugin(nullptr));
}

// A pipe that carries a plug-in's name must not stop the program's start: a
// loader that opened it would wait for a writer that never comes. The writer
// here notes whether a reader turned up before the scan was over.
TEST(PluginManager, ScanNeverOpensAPipe) {
  // The test must not hang: if the scan opened the pipe it would block, and the writer would
  // record that it got a reader too early.
  test::TempDir folder;
  test::TempDir data;
  const std::string pipe = folder.file("plug_pipe.so");
  // The pipe's name matches the plug-in pattern, so only its file type can keep the scan away from
  // it.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  test::PlaceTestPlugin("good", folder.file("plug_good.so"));

  std::atomic<bool> scanOver{false};
  std::atomic<bool> openedDuringScan{false};
  // Blocks in open until some reader opens the pipe, either the scan or the test's own open below.
  std::thread writer([&] {
    int fd = open(pipe.c_str(), O_WRONLY | O_CLOEXEC);  // returns once a reader opens it
    // If open returned before scanOver was set, the reader must have been the scan.
    openedDuringScan = !scanOver.load();
    if (fd >= 0) close(fd);  // a reader stuck on the pipe now reads its end
  });

  TPluginManager manager(data.path());
  manager.SetFolder(folder.path());
  manager.SetHostVersion("1.0.0.0");
  manager.LoadPlugins();
  // Set before the test opens its own reading end, so the writer tells the two readers apart.
  scanOver = true;
  // Let the writer go: open the reading end ourselves.
  int fd = open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  // Joined only after the non-blocking reader exists; without it the writer would wait forever.
  writer.join();
  if (fd >= 0) close(fd);

  // A hard assert: a pipe opened during the scan means the rest of the checks mean nothing.
  ASSERT_FALSE(openedDuringScan);
  EXPECT_EQ(LoadedNames(manager), (std::multiset<std::string>{"good"}));
  // Loading the pipe by path is refused with the unreadable message, and it returns without
  // blocking because the writer is gone.
  EXPECT_EQ(manager.LoadPlugin(pipe), "플러그인을 읽을 수 없습니다.: " + pipe);
}

// Ids start at 1 and go up by one with each add, and AddCommand also writes the id into the
// command's commandId. A removed id is never handed out again: after 1, 2, 3 and the removal of 3,
// the next add still gets 4. A null command gets 0.
TEST(PluginManager, CommandIdsOnlyGrow) {
  test::TempDir data;
  TPluginManager manager(data.path());
  TPluginCommand a{}, b{}, c{}, d{};
  EXPECT_EQ(manager.AddCommand(&a), 1);
  EXPECT_EQ(manager.AddCommand(&b), 2);
  EXPECT_EQ(manager.AddCommand(&c), 3);
  EXPECT_EQ(c.commandId, 3);
  manager.RemoveCommand(3);
  manager.RemoveCommand(99);  // unknown: nothing happens
  EXPECT_EQ(manager.FindCommand(3), nullptr);
  EXPECT_EQ(manager.AddCommand(&d), 4);
  EXPECT_EQ(manager.FindCommand(4), &d);
  manager.RemoveCommand(1);
  // Re-adding the same command after its removal gives it a new id, 5; its old id 1 no longer
  // finds it.
  EXPECT_EQ(manager.AddCommand(&a), 5);
  EXPECT_EQ(manager.FindCommand(1), nullptr);
  EXPECT_EQ(manager.FindCommand(5), &a);
  EXPECT_EQ(manager.FindCommand(2), &b);
  EXPECT_EQ(manager.AddCommand(nullptr), 0);
}

// Lines split on tabs and are kept only with exactly three fields. Blank lines are skipped, both
// CRLF and LF endings are read, and an empty third field still counts as a field.
TEST(PluginManager, PreferenceLinesNeedExactlyThreeFields) {
  test::TempDir data;
  test::WriteFile(data.file("preferpreview.dat"),
                  "mp3\tfennimo\r\n"                 // two fields
                  "jpg\tfennimo\t그림 보기\r\n"       // three
                  "png\tfennimo\tPictures\textra\r\n"  // four
                  "\r\n"
                  "ogg\tplayer\t\n");                // three, the last empty, LF only
  TPluginManager manager(data.path());
  ASSERT_EQ(manager.PreferPreviews().size(), 2u);
  // The lookup ignores case: "JPG" finds the entry stored as "jpg".
  const TPreferPreview* jpg = manager.FindPreferPreview("JPG");
  ASSERT_NE(jpg, nullptr);
  EXPECT_EQ(jpg->name, "fennimo");
  EXPECT_EQ(jpg->title, "그림 보기");
  EXPECT_NE(manager.FindPreferPreview("ogg"), nullptr);
  EXPECT_EQ(manager.FindPreferPreview("mp3"), nullptr);
  EXPECT_EQ(manager.FindPreferPreview("png"), nullptr);
}

// SetPreferPreview returns false when a field holds a tab, CR or LF, since the file could not read
// it back. The lists are saved on destruction, one CRLF-ended line per entry, in the order the
// extensions were first added.
TEST(PluginManager, PreferencesChangeAndSurviveARestart) {
  test::TempDir data;
  {
    TPluginManager manager(data.path());
    EXPECT_TRUE(manager.SetPreferPreview("jpg", "fennimo", "Pictures"));
    EXPECT_TRUE(manager.SetPreferPreview("mp3", "fennimo", "Music"));
    // The extension has a choice already: both name and title follow the new plug-in.
    EXPECT_TRUE(manager.SetPreferPreview("JPG", "viewer", "Viewer"));
    // A field the file could not hold back is refused whole.
    EXPECT_FALSE(manager.SetPreferPreview("gif", "a\tb", "c"));
    // Refused whole, so mp3 keeps its earlier name and title.
    EXPECT_FALSE(manager.SetPreferPreview("mp3", "other", "line\r\nbreak"));
    ASSERT_EQ(manager.PreferPreviews().size(), 2u);
    EXPECT_EQ(manager.FindPreferPreview("jpg")->name, "viewer");
    EXPECT_EQ(manager.FindPreferPreview("jpg")->title, "Viewer");
    // Setting with "JPG" replaced the entry but kept the extension as first stored.
    EXPECT_EQ(manager.FindPreferPreview("jpg")->extension, "jpg");
    EXPECT_EQ(manager.FindPreferPreview("mp3")->name, "fennimo");
  }
  // Written as the first manager was destroyed.
  EXPECT_EQ(test::ReadFile(data.file("preferpreview.dat")), "jpg\tviewer\tViewer\r\nmp3\tfennimo\tMusic\r\n");
  {
    TPluginManager manager(data.path());
    ASSERT_EQ(manager.PreferPreviews().size(), 2u);
    // Its return value is not checked; what matters is the file written below.
    manager.SetPreferPreview("Mp3", "x", "X");  // replaces, keeps the stored extension
    // Deleting also ignores case.
    manager.DeletePreferPreview("JPG");
    EXPECT_EQ(manager.FindPreferPreview("jpg"), nullptr);
  }
  EXPECT_EQ(test::ReadFile(data.file("preferpreview.dat")), "mp3\tx\tX\r\n");
}

// Entries for one extension in different cases all load as separate records, and one delete
// removes both of them.
TEST(PluginManager, DeletingAPreferenceRemovesEveryRecordOfTheExtension) {
  test::TempDir data;
  test::WriteFile(data.file("preferpreview.dat"), "jpg\ta\tA\r\npng\tb\tB\r\nJPG\tc\tC\r\n");
  TPluginManager manager(data.path());
  ASSERT_EQ(manager.PreferPreviews().size(), 3u);
  manager.DeletePreferPreview("Jpg");
  ASSERT_EQ(manager.PreferPreviews().size(), 1u);
  EXPECT_EQ(manager.PreferPreviews()[0].extension, "png");
}

// Names are lower-cased as they load, and the line holding only spaces is dropped.
TEST(PluginManager, SwitchedOffNamesCompareIgnoringCase) {
  test::TempDir data;
  test::WriteFile(data.file("unuseplugin.dat"), "plug_fennimo.so\r\n  \r\nPLUG_Zentrava.so\n");
  {
    TPluginManager manager(data.path());
    EXPECT_EQ(manager.SwitchedOff(), (std::vector<std::string>{"plug_fennimo.so", "plug_zentrava.so"}));
    EXPECT_TRUE(manager.IsSwitchedOff("PLUG_FENNIMO.SO"));
    manager.SetSwitchedOff("Plug_Fennimo.so", false);
    manager.SetSwitchedOff("plug_new.so", true);
    // Adding a name already on the list in another case does not add it twice.
    manager.SetSwitchedOff("PLUG_NEW.SO", true);  // once only
    EXPECT_FALSE(manager.IsSwitchedOff("plug_fennimo.so"));
  }
  // The kept entry stays first, the new one is appended, and each ends with CRLF.
  EXPECT_EQ(test::ReadFile(data.file("unuseplugin.dat")), "plug_zentrava.so\r\nplug_new.so\r\n");
}

// A list that exists but cannot be read (here a link to itself, which even
// root cannot open) is not replaced by the empty list at shutdown; once the
// user changes that list, it is written.
TEST(PluginManager, UnreadableListsAreNotOverwrittenWithEmptyOnes) {
  // Each list file is tried on its own, with a fresh data folder, because either one being
  // unreadable must keep its file.
  for (const char* name : {"unuseplugin.dat", "preferpreview.dat"}) {
    SCOPED_TRACE(name);
    test::TempDir data;
    // A relative link to its own name, so opening it loops and fails.
    ASSERT_EQ(symlink(name, data.file(name).c_str()), 0);
    { TPluginManager manager(data.path()); }
    struct stat st {};
    ASSERT_EQ(lstat(data.file(name).c_str(), &st), 0);
    // Still a link, so the unread list was not saved over it.
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    {
      TPluginManager manager(data.path());
      // Both lists are changed, so whichever file was unreadable must now be written.
      manager.SetSwitchedOff("plug_x.so", true);
      manager.SetPreferPreview("jpg", "viewer", "Viewer");
    }
    ASSERT_EQ(lstat(data.file(name).c_str(), &st), 0);
    // Writing replaced the link with a regular file.
    EXPECT_TRUE(S_ISREG(st.st_mode));
  }
}

// Neither list file nor the data folder exists, and the list reads do not fail on that. A missing
// plug-in folder simply loads nothing, and destruction creates the data folder, so the empty
// preference file is written.
TEST(PluginManager, MissingListsStartEmpty) {
  test::TempDir data;
  std::string folder = data.file("not/yet");
  {
    TPluginManager manager(folder);
    EXPECT_TRUE(manager.SwitchedOff().empty());
    EXPECT_TRUE(manager.PreferPreviews().empty());
    manager.SetFolder(data.file("no-such-folder"));
    manager.LoadPlugins();
    EXPECT_EQ(manager.Count(), 0);
  }
  // Written on the way out, creating the folder.
  EXPECT_EQ(test::ReadFile(folder + "/preferpreview.dat"), "");
}
