// Reading a script's name and description for the list: its top-level code
// runs with no job, so natives with effects do nothing, and it ends at the
// time limit or when the reading is cancelled.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "plugin/javascript/core/TJSLibrary.h"
#include "plugin/javascript/util/ScriptService.h"
#include "tests/script/ScriptTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace mirvanel;
using namespace std::chrono_literals;

namespace {

class ScriptInfoTest : public ::testing::Test {
protected:
  // The engine library is set up once for the whole suite, and every Read needs it.
  static void SetUpTestSuite() { ASSERT_TRUE(TJSLibrary::Init()); }

  // Read on a thread of its own, as the window does.
  ScriptInfo Read(const std::string& text, std::chrono::milliseconds limit = 300ms,
                  const std::atomic<bool>* cancel = nullptr) {
    std::string path = dir.file("s.js");
    test::WriteFile(path, text);
    ScriptInfo info;
    // The lambda writes info by reference. The join returns only after the read ends, so info and
    // path are still alive and the write is visible here.
    std::thread([&] { info = ReadScriptInfo(path, window.target().get(), 0, limit, cancel); }).join();
    return info;
  }

  test::TempDir dir;
  test::RecordingWindow window;
};

TEST_F(ScriptInfoTest, NameAndDescriptionOrNothing) {
  struct Case {
    const char* script;
    bool ok;
    const char* name;
    const char* description;
  } cases[] = {
      {"plug_zentrava = { name: '이름', description: '설명', init: function(b) {} };", true, "이름", "설명"},
      {"plug_zentrava = { name: 12 };", true, "12", ""},
      {"plug_zentrava = { name: 'x' ", false, "", ""},
      {"throw new Error('no');", false, "", ""},
      {"var other = 1;", false, "", ""},
      {"plug_zentrava = { get name() { while (true) {} } };", false, "", ""},
  };
  for (const Case& c : cases) {
    ScriptInfo info = Read(c.script);
    EXPECT_EQ(info.ok, c.ok) << c.script;
    EXPECT_EQ(info.name, c.name) << c.script;
    EXPECT_EQ(info.description, c.description) << c.script;
  }
}

TEST_F(ScriptInfoTest, AnEndlessLoopEndsAtTheLimitOrOnCancel) {
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(Read("while (true) {}", 300ms).ok);
  auto took = std::chrono::steady_clock::now() - start;
  // The 290 ms floor leaves timer slack under the 300 ms limit. The 3 s ceiling shows the loop was
  // cut off at the limit.
  EXPECT_GE(took, 290ms);
  EXPECT_LT(took, 3s);

  std::atomic<bool> cancel{false};
  std::thread stopper([&] {
    std::this_thread::sleep_for(100ms);
    cancel = true;
  });
  start = std::chrono::steady_clock::now();
  // With a 60 s limit, only the cancel flag, set after about 100 ms, can end this read within 5 s.
  EXPECT_FALSE(Read("while (true) {}", 60s, &cancel).ok);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
  stopper.join();
}

TEST_F(ScriptInfoTest, NativesWithEffectsDoNothing) {
  std::string victim = dir.file("victim.txt");
  test::WriteFile(victim, "keep");
  // If myutil.sleep(5000) really slept, the read would pass its 3 s limit and ok would be false.
  // So ok true, the untouched victim file and newfile giving null show these natives did nothing,
  // while writeln still reached the window.
  ScriptInfo info = Read("myutil.deletefile('" + victim + "'); myutil.sleep(5000);\n"
                         "document.writeln('seen');\n"
                         "plug_zentrava = { name: typeof myhttp, description: String(myutil.newfile()) };",
                         3s);
  EXPECT_TRUE(info.ok);
  EXPECT_EQ(info.name, "undefined");
  EXPECT_EQ(info.description, "null");
  EXPECT_EQ(test::ReadFile(victim), "keep");
  ASSERT_FALSE(window.lines().empty());
  EXPECT_EQ(window.lines().back().text, "seen");
}

}  // namespace
