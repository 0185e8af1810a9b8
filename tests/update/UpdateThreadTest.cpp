// The update thread against a fake update library copied into a program
// folder of the test's own, with a fake launcher that writes down its
// arguments: the once-a-day rule, the close request and the launcher's
// argument list.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "common/RegistryHelpers.h"
#include "common/TimeHelpers.h"
#include "common/WindowMessages.h"
#include "engine/Tupdate.h"
#include "tests/support/TestSupport.h"
#include "tests/update/FakeGestrel.h"

using namespace mirvanel;
using mirvanel::test::ReadFile;
using mirvanel::test::ScopedEnv;
using mirvanel::test::TempDir;
using mirvanel::test::WriteFile;

namespace {

// Stands in for the main window and records the id of each message the update thread sends to it.
// The mutex is needed because sends come from that thread while the test reads the list.
class RecordingWindow : public MessageTarget {
public:
  // Answers 0 to every message. Only the message id is kept.
  LResult send(unsigned message, WParam, LParam, LResult) override {
    std::lock_guard lock(mutex_);
    messages_.push_back(message);
    return 0;
  }
  // Returns a copy taken under the lock, so the caller can compare it after the thread is gone.
  std::vector<unsigned> messages() {
    std::lock_guard lock(mutex_);
    return messages_;
  }

private:
  std::mutex mutex_;
  std::vector<unsigned> messages_;
};

// Formats a DateTime as zero-padded year-month-day, a "T", then hours:minutes:seconds. Anything
// finer than a second is dropped.
std::string IsoText(DateTime value) {
  int y, mo, d, h, mi, s;
  DecodeDateTime(value, y, mo, d, h, mi, s);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", y, mo, d, h, mi, s);
  return text;
}

// Gives nullopt when fewer than six numbers parse or when EncodeDateTime rejects the fields. This
// lets the test report an unreadable stored time as a failure rather than compare garbage.
std::optional<DateTime> ParseIso(const std::string& text) {
  int y, mo, d, h, mi, s;
  DateTime out;
  if (std::sscanf(text.c_str(), "%d-%d-%dT%d:%d:%d", &y, &mo, &d, &h, &mi, &s) != 6) return std::nullopt;
  if (!EncodeDateTime(y, mo, d, h, mi, s, out)) return std::nullopt;
  return out;
}

// DateTime counts in days, so one hour is 1/24. For example, 23 hours ago is now - 23/24.
constexpr double kHour = 1.0 / 24;

// The launcher writes its arguments one per line, then renames the file into place.
constexpr const char* kFakeLauncher =
    "#!/bin/sh\n"
    "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0.args.tmp\" && mv \"$0.args.tmp\" \"$0.args\"\n";

// Each case gives the stored last-check time, whether the fake library is present and what it
// answers, and then what the update thread must do.
struct Case {
  const char* name;
  std::optional<double> storedHoursAgo;  // none: storedText (empty: no value at all)
  const char* storedText;
  bool library;
  std::int32_t findResult;
  std::int32_t checkResult;
  // Expected:
  bool checked;
  bool launched;
  bool closeRequested;
};

// Lets gtest print a failing parameter by its name instead of its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class UpdateThread : public ::testing::TestWithParam<Case> {};

TEST_P(UpdateThread, FollowsTheDailyRuleAndAsksToCloseOnlyForAnUpdate) {
  const Case& c = GetParam();
  TempDir home;
  // Each case gets its own empty home folder for as long as this object lives.
  ScopedEnv portable("MIRVANEL_HOME", home.path().c_str());
  TempDir program;
  const std::string launcher = program.file("launch");
  WriteFile(launcher, kFakeLauncher);
  // The launcher must be executable for the update thread to start it.
  chmod(launcher.c_str(), 0755);

  void* fake = nullptr;
  FakeGestrelRecord* record = nullptr;
  if (c.library) {
    // The fake is copied into the program folder under the update library's name, so the thread
    // loads it from there as it would the real library.
    WriteFile(program.file("libgestrel.so"), ReadFile(FAKE_GESTREL_PATH));
    // The test's own loading keeps the library's record alive after the thread lets go.
    fake = dlopen(program.file("libgestrel.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(fake, nullptr) << dlerror();
    record = reinterpret_cast<FakeGestrelRecordProc>(dlsym(fake, "FakeGestrelGetRecord"))();
    *record = FakeGestrelRecord{};
    record->findResult = c.findResult;
    record->checkResult = c.checkResult;
  }

  const DateTime now = NowDateTime();
  // For example, storedHoursAgo 24 gives now - 1.0 day and -48 gives a time two days ahead. With
  // no hours, the raw storedText is used.
  std::string stored = c.storedHoursAgo ? IsoText(now - *c.storedHoursAgo * kHour) : c.storedText;
  // An empty text writes nothing, so the "neverChecked" case really has no stored value.
  if (!stored.empty()) {
    ASSERT_TRUE(WriteRegString(HKEY_LOCAL_MACHINE, kLastUpdateTimePath, stored));
  }

  auto window = std::make_shared<RecordingWindow>();
  Tupdate::Setup setup;
  setup.programFolder = program.path();
  setup.programPath = "/opt/mirvanel/mirvanel";
  setup.arguments = {"a", "b c"};
  setup.version = "1.2.3.4";
  setup.window = window;
  {
    // Update is destroyed at the end of this block, after Join, so its thread has finished before
    // anything below is checked.
    Tupdate update(setup);
    update.Start();
    update.Join();
  }

  // Only cases that expect a close get exactly one kMsgCloseForUpdate, and no case expects any
  // other message.
  EXPECT_EQ(window->messages(), c.closeRequested ? std::vector<unsigned>{kMsgCloseForUpdate} : std::vector<unsigned>{});
  if (record) {
    // findupdate runs once in every case with the library, even when the daily rule skips
    // checkupdate.
    EXPECT_EQ(record->findCalls, 1);
    EXPECT_EQ(record->checkCalls, c.checked ? 1 : 0);
  }
  std::string after;
  ReadRegString(HKEY_LOCAL_MACHINE, kLastUpdateTimePath, after);
  if (c.checked) {
    // The update address is expected to carry setup.version as its v parameter.
    EXPECT_STREQ(record->address, "https://mirvanel.github.io/tools/mirvanel/install/update.php?v=1.2.3.4");
    // Written before the library was called: it already saw the new time.
    auto seen = ParseIso(record->storedAtCheck);
    ASSERT_TRUE(seen) << record->storedAtCheck;
    // 60.0 / 86400 is one minute in days, so the time written must be within a minute of when the
    // test started.
    EXPECT_LT(std::fabs(*seen - now), 60.0 / 86400) << record->storedAtCheck;
    // The value seen during the check is still the stored one afterwards, so the thread does not
    // write the time a second time.
    EXPECT_EQ(after, record->storedAtCheck);
  } else {
    // When there was no check, the stored value is left exactly as it was, including the text that
    // is not a date.
    EXPECT_EQ(after, stored);
  }

  const std::string args = launcher + ".args";
  if (c.launched) {
    // The launcher runs on its own, so the test polls for up to 200 × 25 ms = 5 s. The launcher's
    // rename means the file only appears once it is complete.
    for (int i = 0; i < 200 && access(args.c_str(), F_OK) != 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    // The program path comes first, then each argument on its own line, with "b c" kept as one
    // argument.
    EXPECT_EQ(ReadFile(args), "/opt/mirvanel/mirvanel\na\nb c\n");
  } else {
    // Waits a short time so a launch that was wrongly started has a chance to show its file before
    // the test checks it is absent.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_NE(access(args.c_str(), F_OK), 0);
  }
  // Unloads only after the thread has joined and the record has been read.
  if (fake) dlclose(fake);
}

// At 23 hours there is no check, but at 24 hours there is one. An unreadable stored time or one in
// the future also counts as due. When findupdate answers 1, the check is skipped, the launcher
// runs and a close is asked for. A checkupdate answer of 1 asks for a close only, 2 also launches,
// 3 does neither. With no library, nothing happens.
INSTANTIATE_TEST_SUITE_P(
    Cases, UpdateThread,
    ::testing::Values(
        // name, hours ago, text, library, find, check -> checked, launched, close
        Case{"checked23HoursAgo", 23.0, "", true, 0, 0, false, false, false},
        Case{"checked24HoursAgo", 24.0, "", true, 0, 0, true, false, false},
        Case{"neverChecked", std::nullopt, "", true, 0, 0, true, false, false},
        Case{"storedValueNotADate", std::nullopt, "지난주 화요일", true, 0, 0, true, false, false},
        Case{"storedTimeInTheFuture", -48.0, "", true, 0, 0, true, false, false},
        Case{"pendingUpdateSkipsTheDailyCheck", 72.0, "", true, 1, 0, false, true, true},
        Case{"checkStartedItsOwnFinisher", 72.0, "", true, 0, 1, true, false, true},
        Case{"checkDownloadedAndUserAgreed", 72.0, "", true, 0, 2, true, true, true},
        Case{"checkFoundNothingNew", 72.0, "", true, 0, 3, true, false, false},
        Case{"noLibrary", 72.0, "", false, 0, 0, false, false, false}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The launcher is the file "launch" in programFolder. After it come the program path and then each
// argument unchanged, with spaces, quotes and empty strings kept as separate list items rather
// than joined into a shell line.
TEST(UpdateThreadParts, LauncherArgumentsAreAListNotAShellLine) {
  Tupdate::Setup setup;
  setup.programFolder = "/opt/my programs";
  setup.programPath = "/opt/my programs/mirvanel";
  setup.arguments = {"a", "b c", "\"quoted\"", ""};
  EXPECT_EQ(Tupdate::LauncherArguments(setup),
            (std::vector<std::string>{"/opt/my programs/launch", "/opt/my programs/mirvanel", "a", "b c",
                                      "\"quoted\"", ""}));
}

}  // namespace
