/*
 * Checks the plug-in's core helpers on their own: how extension lists sort a file name into a
 * kind, how settings read through a host are trimmed, clamped and defaulted, which text describes
 * each desktop error code, and how equaliser preset values become slider positions. FakeMediaHost
 * supplies the settings map; HostSettings reads it, or gives defaults when the host is null.
 */
#include <gtest/gtest.h>

#include "plugin/media/core/EqualiserPresets.h"
#include "plugin/media/core/EqualiserState.h"
#include "plugin/media/core/FennimoSettings.h"
#include "plugin/media/core/FileKind.h"
#include "plugin/media/core/ShellExecuteErrorText.h"
#include "tests/media/FakeMediaHost.h"

using namespace mirvanel;
using namespace mirvanel::fennimo;

TEST(MediaKinds, ExtensionsSortFilesIntoKinds) {
  struct Case {
    const char* name;
    const char* image;
    const char* music;
    TFileKind kind;
  } cases[] = {
      {"song.MP3", ".jpg;.gif;.bmp;.png", ".mp3;.wma;.ogg", kKindMusic},
      {"photo.jpeg", ".jpg;.gif;.bmp;.png", ".mp3;.wma;.ogg", kKindNone},
      {"clip.AVI", ".jpg;.gif;.bmp;.png", ".mp3;.wma;.ogg", kKindMovie},
      {"both.mp3", ".mp3", ".mp3", kKindPicture},  // pictures are asked first
      {"song.mp3", ".jpg", ".mp3;", kKindMusic},
      {"song.mp3", ".jpg", "mp3", kKindNone},  // the extension carries its dot
      {"README", ".jpg;;.png", ";;", kKindNone},  // empty pieces match nothing
      {"README.", ".jpg;;.png", ".;;", kKindMusic},
      {"dir.mp3/file", ".jpg", ".mp3", kKindNone},
      {"a.b.ogg", ".jpg", ".wma;.ogg", kKindMusic},
  };
  for (const Case& c : cases) {
    FennimoSettings s;
    s.previewImage = c.image;
    s.previewMusic = c.music;
    EXPECT_EQ(GetFileKind(c.name, s), c.kind) << c.name << " / " << c.music;
  }
}

TEST(MediaKinds, SettingsAreTrimmedClampedAndDefaulted) {
  test::FakeMediaHost host;
  host.settings = {{"preview_music", "  .flac;.mp3 \t"}, {"usemoviedefalut", "7"}, {"movietype", "-3"},
                   {"movieexecute", " /usr/bin/player "}, {"volume", "0"}, {"eq_value3", "40"},
                   {"eq_prest", "99"}, {"preview_image", std::string(2000, 'x')}};
  FennimoSettings s;
  s.Load(HostSettings(&host));
  EXPECT_EQ(s.previewMusic, ".flac;.mp3");
  // The 2000-character value comes back cut to 1023 characters.
  EXPECT_EQ(s.previewImage, std::string(1023, 'x'));  // what the 1024-byte buffer holds
  EXPECT_EQ(s.previewMovie, ".wmv;.flv;.avi");
  // Out-of-range flags are clamped: 7 becomes 1 and a movietype of -3 becomes 0.
  EXPECT_EQ(s.useMovieDefault, 1);
  EXPECT_EQ(s.movieType, 0);
  EXPECT_EQ(s.movieExecute, "/usr/bin/player");
  // With a lower bound of 1, the stored 0 is raised to 1.
  EXPECT_EQ(HostSettings(&host).ReadInteger("volume", 100, 1, 100), 1);

  EqualiserState eq;
  eq.Load(HostSettings(&host));
  // eq_value3 fills gains[2], and 40 is clamped to 15.
  EXPECT_EQ(eq.gains[2], 15);
  // Preset 99 is clamped to 16, and enabled, which is not in the map, reads as 1.
  EXPECT_EQ(eq.preset, 16);
  EXPECT_EQ(eq.enabled, 1);

  // With no host every value is its default.
  FennimoSettings none;
  none.Load(HostSettings(nullptr));
  EXPECT_EQ(none.previewImage, ".jpg;.gif;.bmp;.png");
  EXPECT_EQ(none.movieType, 1);
}

TEST(MediaKinds, DesktopFailuresHaveTheirTexts) {
  struct Case {
    int code;
    const char* text;
  } cases[] = {
      {0, "시스템리소스 또는 메모리 부족"}, {2, "파일을 찾을 수 없습니다."}, {3, "파일경로를 찾을 수 없습니다."},
      {5, "접근이 허용되지 않습니다."},    {11, "잘못된 실행파일 입니다."},  {31, "기타에러(31)"},
      {32, "기타에러(32)"},              {33, ""},                        {-1, "기타에러(-1)"},
  };
  // Code 33 maps to an empty text, while 31, 32 and -1 fall through to a generic text that carries
  // the code.
  for (const Case& c : cases) EXPECT_EQ(ShellExecuteErrorText(c.code), c.text) << c.code;
}

TEST(MediaKinds, PresetPositionsRoundTowardZero) {
  auto positions = [](int preset) {
    std::vector<int> p;
    // Converts each of a preset's table values to a slider position, rounding toward zero.
    for (int v : kEqualiserPresetTable[preset].values) p.push_back(PresetPosition(v));
    return p;
  };
  EXPECT_EQ(positions(3), (std::vector<int>{7, 7, 7, 3, -1, -7, -12, -12, -12, -13}));
  // Index 11 is the table's Loudness entry, whose positions mirror around the middle band.
  EXPECT_STREQ(kEqualiserPresetTable[11].name, "Loudness");
  EXPECT_EQ(positions(11), (std::vector<int>{-13, -10, -7, -3, 0, -1, -3, -7, -10, -13}));
}
