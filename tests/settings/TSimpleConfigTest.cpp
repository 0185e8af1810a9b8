/*
 * Checks how TSimpleConfig reads and writes its ini settings file: defaults when the file is
 * absent, repair of stored values it cannot use, a byte-exact round trip, and how Save merges into
 * a file that already exists. Save always takes the window state as an argument, so every expected
 * file here is built from kNormal or from an explicit state. Save keeps lines it does not own,
 * including c_enablelog, which it reads but never writes. The last tests cover where the file
 * lives, the throttle setters, and workers reading while the GUI thread loads and saves.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "engine/TSimpleConfig.h"
#include "platform/Folders.h"
#include "tests/support/TestSupport.h"

using namespace mirvanel;
using mirvanel::test::ReadFile;
using mirvanel::test::ScopedEnv;
using mirvanel::test::TempDir;
using mirvanel::test::WriteFile;
using Show = TSimpleConfig::WindowState::Show;

namespace {

// Normal window state whose bounds equal the file defaults, so saving with it gives kDefaultFile
// exactly when every other field holds its default.
const TSimpleConfig::WindowState kNormal{Show::Normal, 10, 10, 750, 550};

// Every key with its default, in the order the file holds them.
const char kDefaultFile[] =
    "[config]\n"
    "window_left=10\nwindow_top=10\nwindow_width=750\nwindow_height=550\nwindow_max=0\n"
    "folders_width=250\nframewb_height=250\nsavepassword=1\nfilesviewstyle=2\nfilesautosort=1\n"
    "lastdir=\nlastdir2=\nuserdownfolder=\n"
    "c_closeprompt=1\nc_minimizetotray=1\nc_download_existmethod=0\nc_download_existnoalert=0\n"
    "c_upload_fragretry=5\nc_upload_retrytime=7\nc_rename_fixdate=1\nc_backup_alert=1\n"
    "c_backup_autodelete=1\nc_music_repeat=1\nc_dblclick_preview=1\n"
    "c_preview_image=.jpg;.gif;.bmp;.png\nc_preview_music=.mp3;.wma;.ogg\nc_preview_movie=.wmv;.flv\n"
    "c_lastseedfile=\nc_lastseedurl=\nc_lastseeddesc=\n"
    "c_serverautostart=1\nc_servercachetime=24\nc_servercacheenable=1\nc_serverenableuserport=0\n"
    "c_serveruserport=10024\nc_lastkeyword=\nc_lastloginid=0\nc_shellviewstyle=3\nc_lastshellfolder=\n"
    "c_shellvisible=0\nc_shellheight=150\nc_shellwidth=150\nc_enablesound=1\nc_autoseedinfo=1\n"
    "c_viewfilesize=0\nc_SortColumn=2\nc_SortColumnorder=0\nc_transautodelete=1\nc_tranexpandlog=1\n"
    "c_transheight=150\nc_transtrayballoon=0\n"
    "c_transuploadcolor=14548991\nc_transdowncolor=16765393\nc_transerrorcolor=14473462\n"
    "c_transprogresscolor=15394264\nc_transheaderstyle=1\n"
    "c_throttleupload=3\nc_throttledownload=3\nc_checkfilelink=0\nc_previewcancel=1\n"
    "c_synctype=0\nc_synckind=0\nc_backupurl=\nc_posidprefix=\n"
    "c_tistorybackupurl=http://export.blog.example/export/?includeFileContents=false&vname={vname}&pass={pass}\n"
    "c_tistoryposidprefix={blogid}-{id}\n"
    "c_showplacenotice=1\n";

// The value of one field as text, for the keys the tables below look at.
std::string Field(const TSimpleConfig& c, const std::string& key) {
  // Built once, on the first call. Each entry turns one field into the text the repair table
  // compares against, calling load or get on the wrapped fields. Keys are lowercase.
  static const std::map<std::string, std::function<std::string(const TSimpleConfig&)>> fields = {
      {"folders_width", [](const TSimpleConfig& c) { return std::to_string(c.folders_width); }},
      {"framewb_height", [](const TSimpleConfig& c) { return std::to_string(c.framewb_height); }},
      {"c_upload_fragretry", [](const TSimpleConfig& c) { return std::to_string(c.c_upload_fragretry); }},
      {"c_upload_retrytime", [](const TSimpleConfig& c) { return std::to_string(c.c_upload_retrytime); }},
      {"c_servercachetime", [](const TSimpleConfig& c) { return std::to_string(c.c_servercachetime); }},
      {"c_serveruserport", [](const TSimpleConfig& c) { return std::to_string(c.c_serveruserport); }},
      {"c_shellheight", [](const TSimpleConfig& c) { return std::to_string(c.c_shellheight); }},
      {"c_shellwidth", [](const TSimpleConfig& c) { return std::to_string(c.c_shellwidth); }},
      {"c_transheight", [](const TSimpleConfig& c) { return std::to_string(c.c_transheight); }},
      {"c_throttleupload", [](const TSimpleConfig& c) { return std::to_string(c.c_throttleupload); }},
      {"c_throttledownload", [](const TSimpleConfig& c) { return std::to_string(c.c_throttledownload); }},
      {"c_lastloginid", [](const TSimpleConfig& c) { return std::to_string(c.c_lastloginid); }},
      {"c_closeprompt", [](const TSimpleConfig& c) { return std::to_string(c.c_closeprompt.load()); }},
      {"c_shellvisible", [](const TSimpleConfig& c) { return std::to_string(c.c_shellvisible.load()); }},
      {"c_preview_image", [](const TSimpleConfig& c) { return c.c_preview_image.get(); }},
      {"c_preview_music", [](const TSimpleConfig& c) { return c.c_preview_music.get(); }},
      {"c_preview_movie", [](const TSimpleConfig& c) { return c.c_preview_movie.get(); }},
      {"c_lastseeddesc", [](const TSimpleConfig& c) { return c.c_lastseeddesc.get(); }},
      {"c_lastkeyword", [](const TSimpleConfig& c) { return c.c_lastkeyword.get(); }},
  };
  // at throws std::out_of_range for a key not in the table, so every key used in a case row needs
  // an entry here.
  return fields.at(key)(c);
}

}  // namespace

TEST(TSimpleConfig, MissingFileGivesEveryDefault) {
  TempDir tmp;
  TSimpleConfig c;
  // These are set to non-default values before Load. The expected file shows that a missing file
  // puts both back to their defaults rather than keeping them.
  c.c_upload_fragretry = 9;
  c.c_lastkeyword = "stale";
  c.Load(tmp.file("absent.ini"));
  // The window lines come from kNormal, not from the fields.
  ASSERT_TRUE(c.Save(tmp.file("config.ini"), kNormal));
  EXPECT_EQ(ReadFile(tmp.file("config.ini")), kDefaultFile);
  // A fresh object already holds the defaults, before any file is read.
  TSimpleConfig fresh;
  ASSERT_TRUE(fresh.Save(tmp.file("fresh.ini"), kNormal));
  EXPECT_EQ(ReadFile(tmp.file("fresh.ini")), kDefaultFile);
}

// Each row pins a range from both sides. folders_width and the frame, shell and transfer sizes
// accept 5 and up and fall back below that. Retries accept 1 to 10, retry time 1 to 30, cache time
// 6 to 100 and the user port 0 to 65535; anything else loads the default. Throttles below 1 load
// 3.
TEST(TSimpleConfig, LoadRepairsValuesTheProgramCannotUse) {
  // key is written as given, stored is the raw value text, and loaded is what Field must return
  // after Load.
  struct Case {
    const char* key;
    const char* stored;
    const char* loaded;
  } cases[] = {
      {"folders_width", "4", "250"},        {"folders_width", "5", "5"},
      {"framewb_height", "-1", "250"},      {"c_shellheight", "4", "150"},
      {"c_shellwidth", "0", "150"},         {"c_transheight", "4", "150"},
      {"c_transheight", "5", "5"},          {"c_upload_fragretry", "0", "5"},
      {"c_upload_fragretry", "11", "5"},    {"c_upload_fragretry", "1", "1"},
      {"c_upload_fragretry", "10", "10"},   {"c_upload_retrytime", "31", "7"},
      {"c_upload_retrytime", "0", "7"},     {"c_upload_retrytime", "30", "30"},
      {"c_servercachetime", "5", "24"},     {"c_servercachetime", "6", "6"},
      {"c_servercachetime", "100", "100"},  {"c_servercachetime", "101", "24"},
      {"c_serveruserport", "-1", "10024"},  {"c_serveruserport", "0", "0"},
      {"c_serveruserport", "65535", "65535"}, {"c_serveruserport", "65536", "10024"},
      {"c_throttleupload", "0", "3"},       {"c_throttleupload", "-5", "3"},
      {"c_throttleupload", "1", "1"},       {"c_throttledownload", "0", "3"},
      {"c_lastloginid", "not a number", "0"}, {"c_lastloginid", "$10", "16"},
      {"c_closeprompt", "0", "0"},          {"c_closeprompt", "2", "1"},
      {"c_shellvisible", "-1", "1"},        {"c_shellvisible", "yes", "0"},
      {"c_preview_image", "", ".jpg;.gif;.bmp;.png"}, {"c_preview_music", "", ".mp3;.wma;.ogg"},
      {"c_preview_movie", "", ".wmv;.flv"}, {"c_preview_image", ".jpg", ".jpg"},
      {"c_lastseeddesc", "aGVsbG8=", "hello"}, {"c_lastseeddesc", "7JWI64WV", "안녕"},
      {"c_lastseeddesc", "aGVs\tbG8", "hello"}, {"c_lastseeddesc", "not*base64", ""},
      {"C_LASTKEYWORD", "  spaced words  ", "spaced words"},
  };
  TempDir tmp;
  // Booleans load as true for any nonzero integer and false for text that is not a number. A
  // leading $ reads hex digits, so $10 is 16. c_lastseeddesc is stored encoded: a tab inside is
  // skipped, and text that does not decode loads empty. An empty preview list loads its default,
  // but .jpg is kept. Keys match regardless of case, and text values are trimmed.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.stored);
    // A fresh file and a fresh object for every row, so no row's value carries into the next.
    WriteFile(tmp.file("config.ini"), std::string("[config]\n") + c.key + "=" + c.stored + "\n");
    TSimpleConfig config;
    config.Load(tmp.file("config.ini"));
    std::string key = c.key;
    // Lowered so that the C_LASTKEYWORD row, which checks that keys match regardless of case,
    // still finds its entry in Field.
    for (char& ch : key) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EXPECT_EQ(Field(config, key), c.loaded);
  }
}

TEST(TSimpleConfig, EveryKeyRoundTrips) {
  TempDir tmp;
  TSimpleConfig a;
  // Every saved key gets a non-default value. These include a negative login id, Korean and
  // space-containing paths, and texts with =, ;, &, ? and brackets that the ini format could
  // misread.
  a.folders_width = 251, a.framewb_height = 252, a.savepassword = false, a.filesviewstyle = 4;
  a.filesautosort = false, a.lastdir = "/home/u/문서", a.lastdir2 = "/tmp/x y", a.userdownfolder = "/dl";
  a.c_closeprompt = false, a.c_minimizetotray = false, a.c_download_existmethod = 3;
  a.c_download_existnoalert = true, a.c_upload_fragretry = 10, a.c_upload_retrytime = 30;
  a.c_rename_fixdate = false, a.c_backup_alert = false, a.c_backup_autodelete = false;
  a.c_music_repeat = false, a.c_dblclick_preview = false, a.c_preview_image = ".png";
  a.c_preview_music = ".ogg", a.c_preview_movie = ".mkv;.webm", a.c_lastseedfile = "/s/a.mirvanel";
  a.c_lastseedurl = "http://h/a.mirvanel?x=1&y=2", a.c_lastseeddesc = "설명 = description";
  a.c_serverautostart = false, a.c_servercachetime = 6, a.c_servercacheenable = false;
  a.c_serverenableuserport = true, a.c_serveruserport = 65535, a.c_lastkeyword = "a;b [c]";
  a.c_lastloginid = -2, a.c_shellviewstyle = 1, a.c_lastshellfolder = "/mnt", a.c_shellvisible = true;
  a.c_shellheight = 5, a.c_shellwidth = 6, a.c_enablesound = false, a.c_autoseedinfo = false;
  a.c_viewfilesize = 1, a.c_SortColumn = 0, a.c_SortColumnorder = true, a.c_transautodelete = false;
  a.c_tranexpandlog = false, a.c_transheight = 7, a.c_transtrayballoon = true;
  a.c_transuploadcolor = 1, a.c_transdowncolor = 2, a.c_transerrorcolor = 0x00FFFFFF;
  a.c_transprogresscolor = 0, a.c_transheaderstyle = 0, a.c_throttleupload = 100;
  a.c_throttledownload = 1, a.c_checkfilelink = true, a.c_previewcancel = false, a.c_synctype = 1;
  a.c_synckind = 1, a.c_backupurl = "http://b/{pass}", a.c_posidprefix = "{id}";
  a.c_tistorybackupurl = "http://mine/export?vname={vname}", a.c_tistoryposidprefix = "p{id}";
  a.c_showplacenotice = false;
  // Window bounds, including the negative left edge, come only from this argument.
  ASSERT_TRUE(a.Save(tmp.file("config.ini"), {Show::Normal, -20, 30, 1024, 768}));

  TSimpleConfig b;
  b.Load(tmp.file("config.ini"));
  EXPECT_EQ(b.window_left, -20);
  EXPECT_EQ(b.window_top, 30);
  EXPECT_EQ(b.window_width, 1024);
  EXPECT_EQ(b.window_height, 768);
  // Show::Normal saves window_max=0.
  EXPECT_FALSE(b.window_max);
  EXPECT_EQ(b.folders_width, 251);
  EXPECT_EQ(b.framewb_height, 252);
  EXPECT_FALSE(b.savepassword);
  EXPECT_EQ(b.filesviewstyle, 4);
  EXPECT_FALSE(b.filesautosort);
  EXPECT_EQ(b.lastdir.get(), "/home/u/문서");
  EXPECT_EQ(b.lastdir2.get(), "/tmp/x y");
  EXPECT_EQ(b.userdownfolder.get(), "/dl");
  EXPECT_FALSE(b.c_closeprompt);
  EXPECT_FALSE(b.c_minimizetotray);
  EXPECT_EQ(b.c_download_existmethod, 3);
  EXPECT_TRUE(b.c_download_existnoalert);
  EXPECT_EQ(b.c_upload_fragretry, 10);
  EXPECT_EQ(b.c_upload_retrytime, 30);
  EXPECT_FALSE(b.c_rename_fixdate);
  EXPECT_FALSE(b.c_backup_alert);
  EXPECT_FALSE(b.c_backup_autodelete);
  EXPECT_FALSE(b.c_music_repeat);
  EXPECT_FALSE(b.c_dblclick_preview);
  EXPECT_EQ(b.c_preview_image.get(), ".png");
  EXPECT_EQ(b.c_preview_music.get(), ".ogg");
  EXPECT_EQ(b.c_preview_movie.get(), ".mkv;.webm");
  EXPECT_EQ(b.c_lastseedfile.get(), "/s/a.mirvanel");
  EXPECT_EQ(b.c_lastseedurl.get(), "http://h/a.mirvanel?x=1&y=2");
  EXPECT_EQ(b.c_lastseeddesc.get(), "설명 = description");
  EXPECT_FALSE(b.c_serverautostart);
  EXPECT_EQ(b.c_servercachetime, 6);
  EXPECT_FALSE(b.c_servercacheenable);
  EXPECT_TRUE(b.c_serverenableuserport);
  EXPECT_EQ(b.c_serveruserport, 65535);
  EXPECT_EQ(b.c_lastkeyword.get(), "a;b [c]");
  EXPECT_EQ(b.c_lastloginid, -2);
  EXPECT_EQ(b.c_shellviewstyle, 1);
  EXPECT_EQ(b.c_lastshellfolder.get(), "/mnt");
  EXPECT_TRUE(b.c_shellvisible);
  EXPECT_EQ(b.c_shellheight, 5);
  EXPECT_EQ(b.c_shellwidth, 6);
  EXPECT_FALSE(b.c_enablesound);
  EXPECT_FALSE(b.c_autoseedinfo);
  EXPECT_EQ(b.c_viewfilesize, 1);
  EXPECT_EQ(b.c_SortColumn, 0);
  EXPECT_TRUE(b.c_SortColumnorder);
  EXPECT_FALSE(b.c_transautodelete);
  EXPECT_FALSE(b.c_tranexpandlog);
  EXPECT_EQ(b.c_transheight, 7);
  EXPECT_TRUE(b.c_transtrayballoon);
  EXPECT_EQ(b.c_transuploadcolor, 1);
  EXPECT_EQ(b.c_transdowncolor, 2);
  EXPECT_EQ(b.c_transerrorcolor, 0x00FFFFFF);
  EXPECT_EQ(b.c_transprogresscolor, 0);
  EXPECT_EQ(b.c_transheaderstyle, 0);
  EXPECT_EQ(b.c_throttleupload, 100);
  EXPECT_EQ(b.c_throttledownload, 1);
  EXPECT_TRUE(b.c_checkfilelink);
  EXPECT_FALSE(b.c_previewcancel);
  EXPECT_EQ(b.c_synctype, 1);
  EXPECT_EQ(b.c_synckind, 1);
  EXPECT_EQ(b.c_backupurl.get(), "http://b/{pass}");
  EXPECT_EQ(b.c_posidprefix.get(), "{id}");
  EXPECT_EQ(b.c_tistorybackupurl.get(), "http://mine/export?vname={vname}");
  EXPECT_EQ(b.c_tistoryposidprefix.get(), "p{id}");
  EXPECT_FALSE(b.c_showplacenotice);

  // Saving what was loaded changes nothing.
  std::string first = ReadFile(tmp.file("config.ini"));
  // Saving the loaded object with the same window state must reproduce the file byte for byte, so
  // no value changes its written form across a load.
  ASSERT_TRUE(b.Save(tmp.file("config.ini"), {Show::Normal, -20, 30, 1024, 768}));
  EXPECT_EQ(ReadFile(tmp.file("config.ini")), first);
}

TEST(TSimpleConfig, SavingWhileNotNormalKeepsTheLastNormalBounds) {
  TempDir tmp;
  // Both non-normal states write window_max=1 and keep the bounds already in the file.
  for (Show show : {Show::Maximized, Show::Minimized}) {
    WriteFile(tmp.file("config.ini"),
              "[config]\nwindow_left=11\nwindow_top=12\nwindow_width=800\nwindow_height=600\nwindow_max=0\n");
    TSimpleConfig c;
    c.Load(tmp.file("config.ini"));
    c.window_left = 0;  // the fields never reach the file: bounds come from the window
    // The bounds passed here must not reach the file. The 800 read back shows the old lines were
    // kept.
    ASSERT_TRUE(c.Save(tmp.file("config.ini"), {show, 0, 0, 1920, 1080}));
    std::string file = ReadFile(tmp.file("config.ini"));
    // rfind from position 0 checks that the file starts with this text.
    EXPECT_EQ(file.rfind("[config]\nwindow_left=11\nwindow_top=12\nwindow_width=800\nwindow_height=600\nwindow_max=1\n", 0),
              0u)
        << file;
    TSimpleConfig back;
    back.Load(tmp.file("config.ini"));
    EXPECT_TRUE(back.window_max);
    EXPECT_EQ(back.window_width, 800);
  }
  // With no bounds in the file yet, none are invented.
  TSimpleConfig c;
  // With no file to copy bounds from, the output has window_max and no window_left through
  // window_height lines at all.
  ASSERT_TRUE(c.Save(tmp.file("new.ini"), {Show::Maximized, 1, 2, 3, 4}));
  EXPECT_EQ(ReadFile(tmp.file("new.ini")).rfind("[config]\nwindow_max=1\nfolders_width=250\n", 0), 0u);
}

TEST(TSimpleConfig, LogSwitchIsReadButNeverWritten) {
  TempDir tmp;
  // c_enablelog is read from the file, but Save writes no line for it.
  WriteFile(tmp.file("config.ini"), "[config]\nc_enablelog=1\n");
  TSimpleConfig c;
  c.Load(tmp.file("config.ini"));
  EXPECT_TRUE(c.c_enablelog);
  c.c_enablelog = false;
  // Clearing the field does not reach the file. The existing line stays as it was, like any other
  // line Save does not own.
  ASSERT_TRUE(c.Save(tmp.file("config.ini"), kNormal));
  EXPECT_NE(ReadFile(tmp.file("config.ini")).find("\nc_enablelog=1\n"), std::string::npos);
  TSimpleConfig again;
  again.Load(tmp.file("config.ini"));
  EXPECT_TRUE(again.c_enablelog) << "logging stays on across runs";

  TSimpleConfig off;
  off.c_enablelog = true;
  // A fresh object with no such line writes none, even with the field set.
  ASSERT_TRUE(off.Save(tmp.file("fresh.ini"), kNormal));
  EXPECT_EQ(ReadFile(tmp.file("fresh.ini")).find("c_enablelog"), std::string::npos);
}

TEST(TSimpleConfig, LinesItDoesNotWriteSurviveASave) {
  TempDir tmp;
  // The [plugins] section reuses a config key name, but it must be ignored. Lines end in CRLF and
  // include comments, blanks, an unknown key and an uppercase known key.
  WriteFile(tmp.file("config.ini"),
            "; written by hand\r\n"
            "[plugins]\r\n"
            "c_upload_fragretry=1\r\n"
            "\r\n"
            "[config]\r\n"
            "c_future_key=kept\r\n"
            "C_UPLOAD_FRAGRETRY=2\r\n"
            "; note inside the section\r\n"
            "\r\n"
            "[other]\r\n"
            "x=1\r\n");
  TSimpleConfig c;
  c.Load(tmp.file("config.ini"));
  EXPECT_EQ(c.c_upload_fragretry, 2) << "only section config counts";
  c.c_upload_fragretry = 4;
  // Save must update the existing C_UPLOAD_FRAGRETRY line in place, keeping its spelling and
  // position. It must append the missing keys after the section's last non-blank line, ahead of
  // the blank line before [other], using CRLF like the rest of the file.
  ASSERT_TRUE(c.Save(tmp.file("config.ini"), kNormal));
  std::string file = ReadFile(tmp.file("config.ini"));
  EXPECT_EQ(file.rfind("; written by hand\r\n[plugins]\r\nc_upload_fragretry=1\r\n\r\n[config]\r\n"
                       "c_future_key=kept\r\nC_UPLOAD_FRAGRETRY=4\r\n; note inside the section\r\nwindow_left=10\r\n",
                       0),
            0u)
      << file;
  // The blank separator and the next section follow the last appended key, unchanged.
  EXPECT_NE(file.find("c_showplacenotice=1\r\n\r\n[other]\r\nx=1\r\n"), std::string::npos) << file;
  EXPECT_EQ(file.find("\r\nc_upload_fragretry=4"), std::string::npos) << "no second copy of the key";
}

TEST(TSimpleConfig, TextsWithLineBreaks) {
  TempDir tmp;
  TSimpleConfig a;
  // Mixes CRLF, bare LF, a trailing blank line, = and a section header. All of these must come
  // back unchanged through the encoded c_lastseeddesc value.
  const std::string desc = "첫 줄\r\n둘째 줄\nthird = [config]\n\n";
  a.c_lastseeddesc = desc;
  // Other texts cannot hold a line break; it must not turn into a key of its own.
  a.c_lastkeyword = "word\nc_enablelog=1";
  ASSERT_TRUE(a.Save(tmp.file("config.ini"), kNormal));
  // No line of the file may start with c_enablelog, so the keyword's line break was not written as
  // a real line break.
  EXPECT_EQ(ReadFile(tmp.file("config.ini")).find("\nc_enablelog"), std::string::npos);
  TSimpleConfig b;
  b.Load(tmp.file("config.ini"));
  EXPECT_EQ(b.c_lastseeddesc.get(), desc);
  // The line break comes back as a single space.
  EXPECT_EQ(b.c_lastkeyword.get(), "word c_enablelog=1");
  EXPECT_FALSE(b.c_enablelog);
}

TEST(TSimpleConfig, AFailedSaveLeavesTheOldFile) {
  TempDir tmp;
  // config.ini is a folder: it cannot be read, so it must not be replaced either.
  std::string path = tmp.file("config.ini");
  ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
  TSimpleConfig c;
  // Reading a folder fails, so Load keeps the defaults, such as fragretry 5.
  c.Load(path);
  EXPECT_EQ(c.c_upload_fragretry, 5);
  // Save reports false, and the path is still the folder, not replaced by a file.
  EXPECT_FALSE(c.Save(path, kNormal));
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST(TSimpleConfig, LivesInTheConfigFolder) {
  TempDir tmp;
  // MIRVANEL_HOME decides the config folder, and the file is config.ini inside it.
  ScopedEnv home("MIRVANEL_HOME", tmp.path().c_str());
  EXPECT_EQ(TSimpleConfig::DefaultFileName(), tmp.path() + "/config.ini");
  // Instance hands back the same object on each call.
  EXPECT_EQ(&TSimpleConfig::Instance(), &TSimpleConfig::Instance());
}

TEST(TSimpleConfig, ThrottleNeverHoldsZero) {
  TSimpleConfig c;
  // Both plain assignment and store turn zero, negative values and INT32_MIN into 3. A positive
  // value such as 7 is kept.
  for (int v : {0, -1, INT32_MIN}) {
    c.c_throttleupload = v;
    c.c_throttledownload.store(v);
    EXPECT_EQ(c.c_throttleupload, 3);
    EXPECT_EQ(c.c_throttledownload.load(), 3);
  }
  c.c_throttleupload = 7;
  EXPECT_EQ(c.c_throttleupload, 7);
}

// Workers read settings while the GUI thread changes them and reloads the file.
TEST(TSimpleConfig, WorkersReadWhileTheGuiThreadWrites) {
  TempDir tmp;
  // The file gives fragretry 3 and an http URL, which both pass the worker checks.
  WriteFile(tmp.file("config.ini"), "[config]\nc_upload_fragretry=3\nc_lastseedurl=http://a/\n");
  TSimpleConfig c;
  std::atomic<bool> stop{false};
  std::vector<std::thread> workers;
  std::atomic<long> reads{0};
  for (int i = 0; i < 3; ++i)
    workers.emplace_back([&] {
      while (!stop.load()) {
        int tries = c.c_upload_fragretry;
        int limit = c.c_throttleupload;
        std::string url = c.c_lastseedurl;
        // c_enablelog is read only to put it under the same concurrent use.
        bool log = c.c_enablelog;
        (void)log;
        EXPECT_GE(tries, 1);
        EXPECT_GT(limit, 0);
        EXPECT_TRUE(url.empty() || url.rfind("http://", 0) == 0) << url;
        ++reads;
      }
    });
  for (int round = 0; round < 50; ++round) {
    // Each Load puts back the file's values before new ones are set, so readers see both sets
    // change under them.
    c.Load(tmp.file("config.ini"));
    c.c_upload_fragretry = 1 + round % 10;
    // Every third round stores 0, which the setter turns into 3, so the workers' limit > 0 check
    // still holds.
    c.c_throttleupload = round % 3;
    c.c_lastseedurl = "http://b/" + std::string(static_cast<size_t>(round), 'x');
    // Saved to a second file, so the source that Load reads stays the same. The result is not
    // checked.
    c.Save(tmp.file("saved.ini"), kNormal);
  }
  while (reads.load() < 10) std::this_thread::yield();
  stop = true;
  for (auto& w : workers) w.join();
}
