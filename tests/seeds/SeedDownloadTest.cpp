/*
 * Drives DownloadJob over a SeedPartSource the way a seed download does, against test::BlogParts.
 * It checks the files written, the requests the server saw and the events a FakeDownloadHost
 * records. Each test gets a fresh fixture: a temporary folder, a server holding one 15000-byte
 * file split into three parts, and a host that overwrites existing files and answers yes. The
 * cases cover whole downloads, resume from the part in progress, retries and failures, short or
 * unannounced bodies, the size check, existing targets, and file names that try to leave the
 * folder.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

#include "engine/DownloadJob.h"
#include "engine/SeedPartSource.h"
#include "engine/Tseeddown.h"
#include "tests/seeds/BlogParts.h"
#include "tests/support/TestSupport.h"

namespace mirvanel {
namespace {

// The seed download is the download job over the seed's own addresses; this
// host records what the transfer view would see.
class FakeDownloadHost : public DownloadHost {
public:
  // Tries per part, handed out by Settings.
  int tries = 3;
  // Returned by every AskExists, as an ExistAction.
  int existAnswer = static_cast<int>(ExistAction::Overwrite);
  bool yes = true;

  std::vector<std::string> events;  // retries, questions, items and ends, in order
  std::string errorText;
  bool error = false;
  int errors = 0;
  std::int64_t bytesDone = 0;

  bool Terminated() override { return false; }
  // Wait returns at once, so retry pauses cost no time.
  bool Wait(int) override { return true; }
  // tries fills the first field, and the rest stay zero or false.
  PartDownloadSettings Settings() override { return {tries, 0, false, 0}; }
  int AskExists(const std::string& path) override {
    events.push_back("exists: " + std::filesystem::path(path).filename().string());
    return existAnswer;
  }
  bool AskYesNo(const std::string& q) override {
    events.push_back("ask: " + q);
    return yes;
  }
  void SetError(bool e, const std::string& text) override {
    error = e;
    errorText = text;
  }
  void ClearErrorFlag() override { error = false; }
  void Notice() override {
    // Each report is sorted: no error is "done", an error text starting with kSeedRetryLead is a
    // retry, and anything else is a failure.
    if (!error)
      events.push_back("done");
    else
      events.push_back((errorText.rfind(kSeedRetryLead, 0) == 0 ? "retry: " : "failed: ") + errorText);
  }
  void Data(char*, std::size_t, std::int64_t position) override { bytesDone = position; }
  void Restart(std::int64_t position) override { bytesDone = position; }
  void SetTotal(int) override {}
  // The error is cleared so a new file does not inherit the previous file's state.
  void BeginItem(int number, const std::string& name, std::int64_t) override {
    error = false;
    errorText.clear();
    events.push_back("item " + std::to_string(number) + ": " + name);
  }
  void AddError() override { ++errors; }
  int ErrorCount() override { return errors; }
  void SetAutoRemove() override {}
  bool AutoRemoveSetting() override { return false; }

  SeedPartClient client;
};

// Downloads the seed's files as Tseeddown does; the number of failed files.
int DownloadSeedFiles(const std::vector<SeedEntry>& files, const std::string& folder, const std::string& single,
                      FakeDownloadHost& host) {
  std::vector<DownloadItem> items;
  for (const SeedEntry& e : files) items.push_back({e.name, e.size, {}, e.parts});
  SeedPartSource source(host.client);
  // The result is a difference because the host keeps its count across calls within one test.
  const int before = host.errors;
  DownloadJob(host, source, kSeedRetryLead).Run(items, folder, single);
  return host.errors - before;
}

std::string Bytes(std::size_t n, char seed) {
  std::string s(n, '\0');
  // i * 7 % 251 groups as (i * 7) % 251, so with seed 3, byte 40 is 3 + 280 % 251 = 32.
  // Neighbouring bytes differ, so a part written at the wrong offset changes the file.
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(seed + i * 7 % 251);
  return s;
}

// A file of three parts, 6000 + 6000 + 3000 bytes.
class SeedDownloadTest : public ::testing::Test {
protected:
  SeedDownloadTest() {
    content = Bytes(15000, 3);
    entry = {"movie.avi", 15000, 3, 0,
             {parts.Put("p1", content.substr(0, 6000)), parts.Put("p2", content.substr(6000, 6000)),
              parts.Put("p3", content.substr(12000))}};
    folder = dir.file("down");
    std::filesystem::create_directories(folder);
  }
  std::string Target() const { return folder + "/movie.avi"; }

  test::TempDir dir;
  test::BlogParts parts;
  SeedEntry entry;
  std::string content, folder;
  FakeDownloadHost host;
};

TEST_F(SeedDownloadTest, DownloadsEveryPartInOrder) {
  EXPECT_EQ(DownloadSeedFiles({entry}, folder, "", host), 0);
  EXPECT_TRUE(test::ReadFile(Target()) == content);
  EXPECT_EQ(parts.Requests(), (std::vector<std::string>{"GET /attachment/1/p1", "GET /attachment/2/p2",
                                                        "GET /attachment/3/p3"}));
  // No retry or question event: one item, then done.
  EXPECT_EQ(host.events, (std::vector<std::string>{"item 1: movie.avi", "done"}));
}

TEST_F(SeedDownloadTest, ResumeRestartsAtThePartInProgress) {
  struct Case {
    const char* what;
    std::string local;
    std::vector<std::string> requests;
  } cases[] = {
      // 13000 bytes: two whole parts, the third begun (its bytes are wrong).
      {"two parts and a bit", content.substr(0, 12000) + std::string(1000, '?'), {"HEAD p1", "GET p3"}},
      {"one part exactly", content.substr(0, 6000), {"HEAD p1", "GET p2", "GET p3"}},
      {"longer than the entry", content.substr(0, 12000) + std::string(9000, '?'), {"HEAD p1", "GET p3"}},
      {"empty", "", {"HEAD p1", "GET p1", "GET p2", "GET p3"}},
  };
  host.existAnswer = static_cast<int>(ExistAction::Resume);
  // With 6000-byte parts, the kept length is rounded down to whole parts. 13000 keeps 12000 and
  // refetches p3; 6000 keeps one part; 21000 is held to the last part's start at 12000; an empty
  // file starts at p1. HEAD p1 comes first each time to learn the part size.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Only this case's requests are compared, since the server keeps requests across cases.
    std::size_t before = parts.Requests().size();
    test::WriteFile(Target(), c.local);
    EXPECT_EQ(DownloadSeedFiles({entry}, folder, "", host), 0) << host.errorText;
    EXPECT_TRUE(test::ReadFile(Target()) == content);
    // "GET /attachment/3/p3" -> "GET p3"
    const std::vector<std::string> all = parts.Requests();
    std::vector<std::string> asked;
    for (std::size_t i = before; i < all.size(); ++i) {
      std::string method = all[i].substr(0, all[i].find(' '));
      std::string name = all[i].substr(all[i].rfind('/') + 1);
      asked.push_back(method + " " + name);
    }
    EXPECT_EQ(asked, c.requests);
  }
}

TEST_F(SeedDownloadTest, ResumeOfAOnePartFileStartsOver) {
  // With one part there is nothing whole to keep, so no HEAD is sent and the part is fetched from
  // its start.
  SeedEntry one{"one.bin", 6000, 1, 0, {entry.parts[0]}};
  test::WriteFile(folder + "/one.bin", content.substr(0, 3000) + "!!!");
  host.existAnswer = static_cast<int>(ExistAction::Resume);
  EXPECT_EQ(DownloadSeedFiles({one}, folder, "", host), 0);
  EXPECT_TRUE(test::ReadFile(folder + "/one.bin") == content.substr(0, 6000));
  EXPECT_EQ(parts.Requests(), std::vector<std::string>{"GET /attachment/1/p1"});
}

TEST_F(SeedDownloadTest, ResumeWithoutAPartSizeAsksFirst) {
  // Without Content-Length, the HEAD of the first part gives no part size.
  parts.blog.SetNoContentLength(true);
  host.existAnswer = static_cast<int>(ExistAction::Resume);
  test::WriteFile(Target(), content.substr(0, 7000));
  host.yes = false;
  // Answering no fails the file with kResumeUnsupported and counts one error. Answering yes below
  // downloads it whole.
  EXPECT_EQ(DownloadSeedFiles({entry}, folder, "", host), 1);
  EXPECT_EQ(host.events, (std::vector<std::string>{"item 1: movie.avi", "exists: movie.avi",
                                                   "ask: " + std::string(kResumeUnknownQuestion),
                                                   "failed: " + std::string(kResumeUnsupported)}));
  host.yes = true;
  host.events.clear();
  EXPECT_EQ(DownloadSeedFiles({entry}, folder, "", host), 0);
  EXPECT_TRUE(test::ReadFile(Target()) == content);
}

TEST_F(SeedDownloadTest, AFailingPartIsRetriedThenTheFileKeepsItsWholeParts) {
  SeedEntry e = entry;
  // The second part now points at a path where nothing was stored.
  e.parts[1] = parts.url("/missing");
  EXPECT_EQ(DownloadSeedFiles({e}, folder, "", host), 1);
  // Every retry restarts at byte 6,000, the end of the one whole part, and the file fails once the
  // three tries are used.
  EXPECT_EQ(host.events, (std::vector<std::string>{
                             "item 1: movie.avi",
                             "retry: 에러가 난 6,000 부터 0초후 다시 시도합니다.(1)",
                             "retry: 에러가 난 6,000 부터 0초후 다시 시도합니다.(2)",
                             "retry: 에러가 난 6,000 부터 0초후 다시 시도합니다.(3)",
                             "failed: 3번 시도하였으나 실패하였습니다.",
                         }));
  // The 404 page never reached the file; the first part stays for a resume.
  EXPECT_TRUE(test::ReadFile(Target()) == content.substr(0, 6000));
}

TEST_F(SeedDownloadTest, AShortBodyIsNotAWholePart) {
  // Both tries of the first part end after 2500 bytes of a 6000-byte answer.
  parts.blog.CutNextAfter(2500, 2);
  // Both tries are cut, so the first part never completes and nothing reaches the file.
  host.tries = 2;
  EXPECT_EQ(DownloadSeedFiles({entry}, folder, "", host), 1);
  EXPECT_EQ(host.errorText, "2번 시도하였으나 실패하였습니다.");
  EXPECT_EQ(test::ReadFile(Target()), "");
}

TEST_F(SeedDownloadTest, TheFileMustEndAtTheEntrysSize) {
  SeedEntry e = entry;
  e.size = 15001;
  // 15000 bytes arrive but the entry says 15001, so the file fails with a text naming both sizes.
  EXPECT_EQ(DownloadSeedFiles({e}, folder, "", host), 1);
  EXPECT_EQ(host.errorText, "받은 파일의 크기(15,000)가 저장된 크기(15,001)와 다릅니다.");
}

TEST_F(SeedDownloadTest, ExistingTargetsFollowTheAnswer) {
  SeedEntry small{"a.zip", 6000, 1, 0, {entry.parts[0]}};
  test::WriteFile(folder + "/a.zip", "old");
  // Skip leaves the old file untouched and sends no Notice for it.
  host.existAnswer = static_cast<int>(ExistAction::Skip);
  EXPECT_EQ(DownloadSeedFiles({small, entry}, folder, "", host), 0);
  // No report at all for the skipped file.
  EXPECT_EQ(host.events, (std::vector<std::string>{"item 1: a.zip", "exists: a.zip", "item 2: movie.avi", "done"}));
  EXPECT_EQ(test::ReadFile(folder + "/a.zip"), "old");

  host.existAnswer = static_cast<int>(ExistAction::NewName);
  // With a[1] taken, NewName moves on to a[2].
  test::WriteFile(folder + "/a[1].zip", "older");
  EXPECT_EQ(DownloadSeedFiles({small}, folder, "", host), 0);
  EXPECT_TRUE(test::ReadFile(folder + "/a[2].zip") == content.substr(0, 6000));
  EXPECT_EQ(test::ReadFile(folder + "/a.zip"), "old");
}

TEST_F(SeedDownloadTest, SeedNamesStayInsideTheTargetFolder) {
  struct Case {
    std::string name;
    std::string stored;  // "" when refused
  } cases[] = {
      {"../escape.bin", "..escape.bin"},
      {"/etc/passwd", "etcpasswd"},
      {"a/../../b", "a....b"},
      {"..", ""},
      {".", ""},
      {"/", ""},
      {"", ""},
  };
  std::vector<SeedEntry> files;
  for (const Case& c : cases) files.push_back({c.name, 6000, 1, 0, {entry.parts[0]}});
  int refused = 0;
  // Four names reduce to nothing or to a dot name and are refused, and each counts as one failed
  // file.
  for (const Case& c : cases) refused += c.stored.empty();
  EXPECT_EQ(DownloadSeedFiles(files, folder, "", host), refused);
  for (const Case& c : cases) {
    if (c.stored.empty()) continue;
    EXPECT_TRUE(test::ReadFile(folder + "/" + c.stored) == content.substr(0, 6000)) << c.name;
  }
  // Nothing beside the target folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  // The temp dir holds only the target folder, which holds the three stored names.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 3);
}

TEST_F(SeedDownloadTest, TheSingleTargetPathIsUsedOnlyForOneFile) {
  std::string chosen = dir.file("chosen name.avi");
  EXPECT_EQ(DownloadSeedFiles({entry}, folder, chosen, host), 0);
  EXPECT_TRUE(test::ReadFile(chosen) == content);
  SeedEntry small{"small.bin", 3000, 1, 0, {entry.parts[2]}};
  // With two files the chosen path is not used, and small.bin lands in the folder under its own
  // name.
  EXPECT_EQ(DownloadSeedFiles({entry, small}, folder, chosen, host), 0);
  EXPECT_TRUE(test::ReadFile(folder + "/small.bin") == content.substr(12000));
}

// Without Content-Length a body cut by a closed connection looks whole to the
// client; only the part's own length tells. Nothing shifted may stay, and a
// resume afterwards ends with the file as stored.
TEST_F(SeedDownloadTest, APartCutWithoutALengthIsNotWhole) {
  parts.blog.SetNoContentLength(true);
  std::atomic<bool> cut{true};
  const std::string first = content.substr(0, 6000);
  // Serving the first part arms the cut of the next three answers: every try of the second.
  parts.blog.RegisterHandler("GET", "/cut/p1", [&](testblog::TestBlog& b, const testblog::HttpRequest&,
                                                   testblog::HttpResponse& rs) {
    rs.body = first;
    if (cut) b.CutNextAfter(2500, 3);
  });
  SeedEntry e = entry;
  e.parts[0] = parts.url("/cut/p1");
  EXPECT_EQ(DownloadSeedFiles({e}, folder, "", host), 1);
  EXPECT_EQ(host.errorText, "3번 시도하였으나 실패하였습니다.");
  // Only the first whole part stays; the short p2 bodies never reach the file.
  EXPECT_TRUE(test::ReadFile(Target()) == content.substr(0, 6000));

  cut = false;
  host.existAnswer = static_cast<int>(ExistAction::Resume);
  // With the cut disarmed, the resume keeps the first part and fetches the rest. The host's
  // default yes answers any question about the unknown part size.
  EXPECT_EQ(DownloadSeedFiles({e}, folder, "", host), 0) << host.errorText;
  EXPECT_TRUE(test::ReadFile(Target()) == content);
}

}  // namespace
}  // namespace mirvanel
