/*
 * Tests the media core's small pure helpers and its two process-facing pieces. They are fit and
 * zoom scaling, print page slicing, and desktop detection with the wallpaper commands captured by
 * RecordingRunner. SpawnCommandRunner runs real programs, and PictureFetch is run against a local
 * BlogParts server. Most tests are case tables run under a trace naming the case. The fetch tests
 * use a helper that blocks until the fetch reports done, and can abort it once the server holds
 * the request.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "plugin/media/core/CommandRunner.h"
#include "plugin/media/core/PictureFetch.h"
#include "plugin/media/core/PictureZoom.h"
#include "plugin/media/core/PrintLayout.h"
#include "plugin/media/core/WallpaperSetter.h"
#include "tests/media/RecordingRunner.h"
#include "tests/seeds/BlogParts.h"

using namespace mirvanel;
using namespace mirvanel::fennimo;
using Args = std::vector<std::string>;

TEST(PictureZoom, FitAndSteps) {
  // In these expectations the scale is the view width over the picture width plus 50, unless that
  // would exceed the view height. The second case is such an exception: 2000 × 800/450 gives 3556
  // rows, so 600/2050 is expected instead.
  struct Case {
    int vw, vh, pw, ph;
    double scale;
  } cases[] = {
      {800, 600, 1000, 500, 800.0 / 1050},  // width decides: 381 rows fit
      {800, 600, 400, 2000, 600.0 / 2050},  // 800/450 would give 3556 rows
      {800, 600, 10, 10, 800.0 / 60},       // small pictures grow
  };
  for (const Case& c : cases) {
    auto s = FitScale(c.vw, c.vh, c.pw, c.ph);
    ASSERT_TRUE(s);
    EXPECT_NEAR(*s, c.scale, 1e-9) << c.pw << "x" << c.ph;
  }
  // The same two cases rounded: 800/1050 ≈ 0.762 and 600/2050 ≈ 0.293.
  EXPECT_NEAR(*FitScale(800, 600, 1000, 500), 0.762, 0.0005);
  EXPECT_NEAR(*FitScale(800, 600, 400, 2000), 0.293, 0.0005);
  // A view not yet sized, or no picture: no scale at all rather than 0.
  EXPECT_FALSE(FitScale(0, 600, 100, 100));
  EXPECT_FALSE(FitScale(800, 0, 100, 100));
  EXPECT_FALSE(FitScale(800, 600, 0, 0));

  EXPECT_NEAR(ZoomIn(1.0), 1.2, 1e-12);
  EXPECT_NEAR(ZoomOut(1.0), 0.9, 1e-12);
  // The expectation is 0.1, not 0.15 × 0.9 = 0.135, and a second step from there stays at 0.1.
  EXPECT_DOUBLE_EQ(ZoomOut(0.15), 0.1);
  EXPECT_DOUBLE_EQ(ZoomOut(ZoomOut(0.15)), 0.1);
}

namespace {

// Every row of the scaled picture on exactly one page, in order.
void ExpectContiguous(const PrintPlan& plan) {
  // next holds where the following slice must start, so a gap, an overlap or an empty slice fails.
  // The last bottom must equal the plan's height.
  int next = 0;
  for (const PrintSlice& s : plan.pages) {
    EXPECT_EQ(s.sourceTop, next);
    EXPECT_GT(s.sourceBottom, s.sourceTop);
    next = s.sourceBottom;
  }
  EXPECT_EQ(next, plan.height);
}

}  // namespace

TEST(PrintLayout, PagesTable) {
  // Every case is laid out on an 800 × 1000 page. The expected first-page y is the title height
  // plus 22: 20 gives 42, 4 gives 26 and 2000 gives 2022. Worked examples: a 2500-row picture
  // takes 958 rows on page 1, then 1000, then 542, so 3 pages. A fit keeps 958 rows, so the width
  // is 400 × 958/2500 ≈ 153, centred at (800 − 153)/2 ≈ 324. At 300 % a 400-row picture becomes
  // 1200 rows, which is 958 plus 242 and so two pages.
  struct Case {
    const char* what;
    int pw, ph;  // picture
    PrintOptions options;
    int width, height;
    size_t pages;
    int firstY, x;
  } cases[] = {
      // 2500 rows on 1000-row pages: 1000 - 42 on page 1, then 1000 each.
      {"tall at 100 %", 400, 2500, {100, false, false, 20, 0}, 400, 2500, 3, 42, 0},
      {"tall centred", 400, 2500, {100, false, true, 20, 0}, 400, 2500, 3, 42, 200},
      // The title room (42 rows) is kept free, so the fit stays on one page.
      {"fit to one page", 400, 2500, {100, true, true, 20, 0}, 153, 958, 1, 42, 324},
      {"fit with a short title", 400, 2500, {100, true, false, 4, 0}, 155, 970, 1, 26, 0},
      {"fit keeps a small picture", 300, 200, {100, true, false, 20, 0}, 300, 200, 1, 42, 0},
      {"fit narrows a wide picture", 1600, 400, {100, true, false, 20, 0}, 800, 200, 1, 42, 0},
      {"fit ignored at 300 %", 100, 400, {300, true, false, 20, 0}, 300, 1200, 2, 42, 0},
      {"half size", 402, 2500, {50, false, false, 20, 0}, 201, 1250, 2, 42, 0},
      // A title taller than the page still moves one row a page.
      {"title taller than the page", 10, 3, {100, false, false, 2000, 0}, 10, 3, 2, 2022, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PrintPlan plan = LayOutPrint(c.pw, c.ph, 800, 1000, c.options);
    EXPECT_EQ(plan.width, c.width);
    EXPECT_EQ(plan.height, c.height);
    ASSERT_EQ(plan.pages.size(), c.pages);
    EXPECT_EQ(plan.pages[0].y, c.firstY);
    for (size_t i = 1; i < plan.pages.size(); ++i) EXPECT_EQ(plan.pages[i].y, 0);  // title room on page 1 only
    for (const PrintSlice& s : plan.pages) EXPECT_EQ(s.x, c.x);
    ExpectContiguous(plan);
  }
  // A picture with no size yields no pages at all.
  EXPECT_TRUE(LayOutPrint(0, 0, 800, 1000, {}).pages.empty());
}

TEST(PrintLayout, TitlePosition) {
  // A title width of 120 centred on the 800-wide page gives (800 − 120)/2 = 340. Uncentred, the
  // title sits at 10, 10.
  PrintOptions options{100, false, true, 20, 120};
  EXPECT_EQ(LayOutPrint(10, 10, 800, 1000, options).titleX, 340);
  options.center = false;
  PrintPlan plan = LayOutPrint(10, 10, 800, 1000, options);
  EXPECT_EQ(plan.titleX, 10);
  EXPECT_EQ(plan.titleY, 10);
}

TEST(Wallpaper, DesktopsFromTheEnvironment) {
  // A colon-separated value such as "ubuntu:GNOME" is still recognised; unknown or empty values
  // give kNone. FileUri percent-encodes the space and each UTF-8 byte of the Hangul character.
  EXPECT_EQ(DesktopFromEnvironment("ubuntu:GNOME"), WallpaperDesktop::kGnome);
  EXPECT_EQ(DesktopFromEnvironment("X-Cinnamon"), WallpaperDesktop::kCinnamon);
  EXPECT_EQ(DesktopFromEnvironment("MATE"), WallpaperDesktop::kMate);
  EXPECT_EQ(DesktopFromEnvironment("XFCE"), WallpaperDesktop::kXfce);
  EXPECT_EQ(DesktopFromEnvironment("KDE"), WallpaperDesktop::kPlasma);
  EXPECT_EQ(DesktopFromEnvironment("sway"), WallpaperDesktop::kNone);
  EXPECT_EQ(DesktopFromEnvironment(""), WallpaperDesktop::kNone);
  EXPECT_EQ(FileUri("/home/a b/배.png"), "file:///home/a%20b/%EB%B0%B0.png");
}

TEST(Wallpaper, CommandsByDesktopAndTag) {
  // The apostrophe in the path shows each quoting rule. The gsettings URIs are single-quoted with
  // it encoded as %27, the MATE filename escapes it with a backslash, and xfconf-query gets the
  // raw path.
  const std::string path = "/d/w'1.png";
  const std::string uri = "'file:///d/w%271.png'";
  struct Case {
    WallpaperDesktop desktop;
    int tag;
    std::vector<Args> runs;
  } cases[] = {
      {WallpaperDesktop::kGnome, 1,
       {{"gsettings", "set", "org.gnome.desktop.background", "picture-uri", uri},
        {"gsettings", "set", "org.gnome.desktop.background", "picture-uri-dark", uri},
        {"gsettings", "set", "org.gnome.desktop.background", "picture-options", "'centered'"}}},
      {WallpaperDesktop::kGnome, 2,
       {{"gsettings", "set", "org.gnome.desktop.background", "picture-uri", uri},
        {"gsettings", "set", "org.gnome.desktop.background", "picture-uri-dark", uri},
        {"gsettings", "set", "org.gnome.desktop.background", "picture-options", "'wallpaper'"}}},
      {WallpaperDesktop::kCinnamon, 3,
       {{"gsettings", "set", "org.cinnamon.desktop.background", "picture-uri", uri},
        {"gsettings", "set", "org.cinnamon.desktop.background", "picture-options", "'stretched'"}}},
      {WallpaperDesktop::kMate, 2,
       {{"gsettings", "set", "org.mate.background", "picture-filename", "'/d/w\\'1.png'"},
        {"gsettings", "set", "org.mate.background", "picture-options", "'wallpaper'"}}},
      {WallpaperDesktop::kXfce, 3,
       {{"xfconf-query", "-c", "xfce4-desktop", "-l"},
        {"xfconf-query", "-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitor0/workspace0/last-image", "-s", path},
        {"xfconf-query", "-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitor0/workspace0/image-style", "-s", "3"},
        {"xfconf-query", "-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitorHDMI/workspace1/last-image", "-s",
         path},
        {"xfconf-query", "-c", "xfce4-desktop", "-p", "/backdrop/screen0/monitorHDMI/workspace1/image-style", "-s",
         "3"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.desktop) * 10 + c.tag);
    test::RecordingRunner runner;
    // The listing names three properties, and only the two last-image ones lead to writes. Each
    // such backdrop gets its last-image and image-style set in listing order, while color-style is
    // ignored.
    runner.outputs["xfconf-query"] =
        "/backdrop/screen0/monitor0/workspace0/color-style\n"
        "/backdrop/screen0/monitor0/workspace0/last-image\n"
        "/backdrop/screen0/monitorHDMI/workspace1/last-image\n";
    EXPECT_TRUE(WallpaperSetter(runner, c.desktop).Set(path, c.tag));
    EXPECT_EQ(runner.runs, c.runs);
  }
}

TEST(Wallpaper, PlasmaScriptAndFailures) {
  test::RecordingRunner runner;
  // The double quotes are percent-encoded in the URI, so the JavaScript string passed as the
  // single script argument stays intact.
  ASSERT_TRUE(WallpaperSetter(runner, WallpaperDesktop::kPlasma).Set("/d/\"x\".png", 1));
  ASSERT_EQ(runner.runs.size(), 1u);
  const Args& run = runner.runs[0];
  ASSERT_EQ(run.size(), 8u);
  EXPECT_EQ(Args(run.begin(), run.begin() + 7),
            (Args{"dbus-send", "--session", "--print-reply", "--dest=org.kde.plasmashell", "--type=method_call",
                  "/PlasmaShell", "org.kde.PlasmaShell.evaluateScript"}));
  EXPECT_NE(run[7].find("d.writeConfig(\"Image\", \"file:///d/%22x%22.png\");"), std::string::npos) << run[7];
  EXPECT_NE(run[7].find("d.writeConfig(\"FillMode\", 6);"), std::string::npos);

  // Any failing command, an unknown desktop, or XFCE without backdrops: false.
  for (int failAt : {0, 1, 2}) {
    test::RecordingRunner failing;
    failing.failAt = failAt;
    EXPECT_FALSE(WallpaperSetter(failing, WallpaperDesktop::kGnome).Set("/p.png", 1));
    EXPECT_EQ(failing.runs.size(), size_t(failAt + 1));  // stops at the failure
  }
  test::RecordingRunner none;
  EXPECT_FALSE(WallpaperSetter(none, WallpaperDesktop::kNone).Set("/p.png", 1));
  EXPECT_TRUE(none.runs.empty());
  // This runner has no listing output for xfconf-query, so no backdrop is found and Set fails.
  EXPECT_FALSE(WallpaperSetter(none, WallpaperDesktop::kXfce).Set("/p.png", 1));
}

TEST(Wallpaper, SpawnRunnerTakesArgumentsLiterally) {
  SpawnCommandRunner runner;
  std::string out;
  // The arguments go to the program without a shell, so $HOME and ; stay literal. printf reuses
  // its format for each argument.
  EXPECT_EQ(runner.Run({"printf", "%s|", "a b", "$HOME;x"}, &out), 0);
  EXPECT_EQ(out, "a b|$HOME;x|");
  EXPECT_EQ(runner.Run({"false"}, nullptr), 1);
  // An exit status comes back as is, while a program that cannot be started gives -1.
  EXPECT_EQ(runner.Run({"/nonexistent/program"}, nullptr), -1);
}

namespace {

// Runs one fetch to its end; abortAfterStall aborts it once the blog holds it.
std::unique_ptr<PictureFetch> Fetch(const std::string& url, std::int64_t limit, test::BlogParts* stallOn = nullptr) {
  // The done flag is set under the mutex by the completion callback, and the wait ends after at
  // most 20 s. With stallOn set, the helper polls every 5 ms until the server holds the request
  // and then aborts the fetch.
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
  auto fetch = std::make_unique<PictureFetch>(url, limit, [&] {
    std::lock_guard<std::mutex> lock(mutex);
    done = true;
    cv.notify_all();
  });
  if (stallOn) {
    while (stallOn->StalledNow() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    fetch->Abort();
  }
  std::unique_lock<std::mutex> lock(mutex);
  EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(20), [&] { return done; }));
  return fetch;
}

}  // namespace

TEST(PictureFetch, OnlyWholeBodiesOfSuccessesWithinTheLimit) {
  test::BlogParts blog;
  std::string bytes(5000, 'x');
  std::string ok = blog.Put("p.bin", bytes);
  std::string missing = blog.Page("/missing", bytes, 404);

  auto fetched = Fetch(ok, kPictureBodyLimit);
  EXPECT_TRUE(fetched->Ok());
  EXPECT_EQ(fetched->Body(), bytes);

  struct Case {
    std::string url;
    std::int64_t limit;
    std::string error;
  } cases[] = {
      {missing, kPictureBodyLimit, "HTTP 404 "},  // and the server's reason
      {ok, 4999, "The picture is larger than 0 MiB"},
      {"http://127.0.0.1:1/nothing", kPictureBodyLimit, ""},
  };
  for (const Case& c : cases) {
    auto failed = Fetch(c.url, c.limit);
    EXPECT_FALSE(failed->Ok()) << c.url;
    EXPECT_TRUE(failed->Body().empty());
    EXPECT_EQ(failed->Error().substr(0, c.error.size()), c.error);
    EXPECT_FALSE(failed->Error().empty());
  }
  // A limit equal to the body length is still accepted.
  EXPECT_EQ(Fetch(ok, 5000)->Body(), bytes);  // exactly at the limit
}

TEST(PictureFetch, AbortEndsAStalledFetch) {
  test::BlogParts blog;
  auto fetch = Fetch(blog.Stall(), kPictureBodyLimit, &blog);
  EXPECT_FALSE(fetch->Ok());
  EXPECT_EQ(fetch->Error(), "Aborted");
}
