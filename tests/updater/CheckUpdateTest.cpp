// Update lists against a loopback server: what each list leaves in the
// program folder and the registry, what it asks, what it starts and what the
// check returns.
#include <gtest/gtest.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/evp.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "platform/TextCodec.h"
#include "tests/support/TestSupport.h"
#include "common/FieldScrambler.h"
#include "tests/updater/TestWebServer.h"
#include "tests/updater/UpdateHarness.h"
#include "updater/PendingFiles.h"
#include "updater/UpdateChecker.h"
#include "updater/UpdateLine.h"

namespace mirvanel::test {
namespace {

// The body served for most downloads. Expected file contents and hashes are compared against it.
const std::string kNew = "new file content";
// The restart question expected after a code 90 or 91 file has been downloaded with a yes.
const std::string kRestart =
    "프로그램에 필요한 업데이트를 하였습니다.\n마지막 작업을 위해 지금 프로그램을 종료하고 다시 시작하시겠습니까?";

// Hashes with OpenSSL's one-shot EVP_Digest, which sets n to 32 for SHA-256. Each byte becomes two
// lowercase hex digits, giving 64 characters. buf holds two digits plus the terminator.
std::string Sha256(const std::string& data) {
  unsigned char d[EVP_MAX_MD_SIZE];
  unsigned n = 0;
  EVP_Digest(data.data(), data.size(), d, &n, EVP_sha256(), nullptr);
  std::string hex;
  char buf[3];
  for (unsigned i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, "%02x", d[i]);
    hex += buf;
  }
  return hex;
}

// Resolves symlinks so prog has one spelling. The path-stripping lambda in RunCase compares text,
// so a differently spelled path to the same folder would not have its prefix removed. If realpath
// fails, the path is returned as given.
std::string Real(const std::string& path) {
  char buf[PATH_MAX];
  return realpath(path.c_str(), buf) ? buf : path;
}

// The next search starts after the inserted text, so a replacement that itself contains what is
// not scanned again.
void Replace(std::string& text, const std::string& what, const std::string& with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
}

// A file to create before the check: its content, and the mode chmod gives it afterwards.
struct Before {
  std::string content;
  mode_t mode = 0644;
};

// One update list and everything it must leave behind. Fields left at their defaults expect a
// result of 0, no questions, no runs, waits or opens, and nothing pending.
struct Case {
  std::string name{};
  // "$S" and "$H" stand for the https and http servers; a line that starts
  // with "ENC:" is scrambled after that.
  std::vector<std::string> list{};
  // Every served path answers the same on both servers, so an http line and an https line can ask
  // for the same path.
  std::map<std::string, Served> served{};
  std::map<std::string, Before> filesBefore{};  // relative to the program folder
  std::map<std::string, std::string> registryBefore{};
  // ScriptedOwner takes these answers in order, one per question asked.
  std::deque<bool> answers{};

  int result = 0;
  std::vector<std::string> questions{};
  std::map<std::string, std::optional<std::string>> filesAfter{};  // nullopt: must not exist
  // Only the permission bits are compared.
  std::map<std::string, mode_t> modes{};
  // A nullopt value means the key must not be present in the recorded registry at all.
  std::map<std::string, std::optional<std::string>> registryAfter{};
  std::vector<std::string> runs{};
  std::vector<std::string> waited{};
  std::vector<std::string> opened{};
  std::optional<std::vector<std::string>> fetched{};  // server paths asked for, both servers
  // What updater::FindUpdateFiles must report for the program folder after the check.
  bool pending = false;
};

// Each test gets a fresh pair of loopback servers. The test certificate is trusted once for the
// whole suite.
class CheckUpdateTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { TestWebServer::TrustTestCertificate(); }

  TestWebServer https_{true};
  TestWebServer http_{false};
};

// Walks the tree recursively and lists folders as well as files.
std::vector<std::string> AllFiles(const std::string& root) {
  std::vector<std::string> files;
  for (auto& e : std::filesystem::recursive_directory_iterator(root)) files.push_back(e.path().string());
  return files;
}

// Builds the list for one case, serves it, runs a single check and then compares every expectation
// in the case against what the checker left behind.
void RunCase(const Case& c, TestWebServer& https, TestWebServer& http) {
  SCOPED_TRACE(c.name);
  TempDir outer;
  // prog sits inside its own temporary folder, so anything written beside it shows up when outer
  // is listed at the end.
  std::string prog = Real(outer.path()) + "/prog";
  ASSERT_EQ(mkdir(prog.c_str(), 0755), 0);
  // Parent folders are made first so that entries such as "plugin/plug_b.so" can be created.
  for (const auto& [rel, b] : c.filesBefore) {
    std::filesystem::create_directories(std::filesystem::path(prog + "/" + rel).parent_path());
    WriteFile(prog + "/" + rel, b.content);
    chmod((prog + "/" + rel).c_str(), b.mode);
  }

  std::string text;
  // Each line is copied by value so the case itself stays unchanged. Lines are joined with CRLF,
  // including after the last one.
  for (std::string line : c.list) {
    Replace(line, "$S", https.base());
    Replace(line, "$H", http.base());
    // rfind from position 0 is a starts-with test. Only the text after "ENC:" is scrambled.
    if (line.rfind("ENC:", 0) == 0) line = EncryptStr(line.substr(4), kScrambleKey);
    text += line + "\r\n";
  }
  // The address of the case makes each list path unique, because one pair of servers serves every
  // case in the test.
  std::string listPath = "/list-" + std::to_string(reinterpret_cast<uintptr_t>(&c));
  // The list itself is served only over https.
  https.serve(listPath, {200, text});
  for (const auto& [path, answer] : c.served) {
    https.serve(path, answer);
    http.serve(path, answer);
  }
  // Request counts are taken before the check, so fetched compares only what this case asked for.
  size_t seenHttps = https.requests().size(), seenHttp = http.requests().size();

  // The recorded registry starts from registryBefore. The services given to the checker write into
  // rec, which collects runs, waits, opens and log lines.
  Recorders rec;
  rec.registry = c.registryBefore;
  ScriptedOwner owner;
  owner.answers = c.answers;
  UpdateOwner record = owner.record();
  updater::UpdateChecker checker(prog, rec.services(), &record);
  // The list is always fetched from https, whatever the lines inside it point to.
  EXPECT_EQ(checker.checkUpdate(https.base() + listPath), c.result);

  EXPECT_EQ(owner.questions, c.questions);
  for (const auto& [rel, content] : c.filesAfter) {
    std::string path = prog + "/" + rel;
    if (content) {
      EXPECT_EQ(ReadFile(path), *content) << rel;
    } else {
      EXPECT_NE(access(path.c_str(), F_OK), 0) << rel << " should not exist";
    }
  }
  for (const auto& [rel, mode] : c.modes) {
    struct stat st {};
    EXPECT_EQ(stat((prog + "/" + rel).c_str(), &st), 0) << rel;
    // The mask drops the file-type bits, so for example 0100755 compares as 0755.
    EXPECT_EQ(st.st_mode & 0777, mode) << rel;
  }
  for (const auto& [path, value] : c.registryAfter) {
    auto it = rec.registry.find(path);
    if (value) {
      EXPECT_TRUE(it != rec.registry.end() && it->second == *value) << path;
    } else {
      EXPECT_TRUE(it == rec.registry.end()) << path << " should not be written";
    }
  }
  auto relative = [&](std::vector<std::string> v) {
    // Strips the prog + "/" prefix, so prog + "/bin/tool" becomes "bin/tool". Paths outside the
    // folder are left as they are.
    for (auto& p : v) p = p.substr(0, prog.size() + 1) == prog + "/" ? p.substr(prog.size() + 1) : p;
    return v;
  };
  EXPECT_EQ(relative(rec.runs), c.runs);
  EXPECT_EQ(relative(rec.waited), c.waited);
  // Opened addresses are compared as given, because they are not files.
  EXPECT_EQ(rec.opened, c.opened);
  if (c.fetched) {
    std::vector<std::string> asked;
    auto a = https.requests(), b = http.requests();
    // Requests are gathered as all new https requests first, then all new http ones, not in the
    // order they arrived. Expected lists must follow that grouping.
    asked.insert(asked.end(), a.begin() + static_cast<long>(seenHttps), a.end());
    asked.insert(asked.end(), b.begin() + static_cast<long>(seenHttp), b.end());
    // The first request is always the list itself.
    std::vector<std::string> expected{listPath};
    expected.insert(expected.end(), c.fetched->begin(), c.fetched->end());
    EXPECT_EQ(asked, expected);
  }
  EXPECT_EQ(updater::FindUpdateFiles(prog), c.pending);

  // Nothing lands beside the program folder, and no half-written file stays.
  std::vector<std::string> outside;
  for (auto& e : std::filesystem::directory_iterator(outer.path())) outside.push_back(e.path().filename());
  // outer must hold nothing but prog, so no file was written beside the program folder.
  EXPECT_EQ(outside, std::vector<std::string>{"prog"});
  // ".download-" marks a file still being written. No such file may stay behind after the check.
  for (const auto& f : AllFiles(prog)) EXPECT_EQ(f.find(".download-"), std::string::npos) << f;
  // The checker's log is printed only when something in this case failed.
  if (::testing::Test::HasFailure())
    for (const auto& line : rec.log) std::printf("  log: %s\n", line.c_str());
}

TEST_F(CheckUpdateTest, ListsAndWhatTheyLeave) {
  std::string cp949Question;
  // Stops the test if the text cannot be made into a code page 949 line, since the last case
  // depends on it.
  ASSERT_TRUE(Utf8ToCp949("새 버전을 받을까요?", cp949Question));
  // A well-formed hash that does not match kNew.
  const std::string wrong = Sha256("something else");

  // Code 0 saves a ".update" file to wait for the next start. Codes 1 and 5 save and run, and 5
  // asks first. Code 2 runs, waits for the program, then deletes it. Code 3 is ignored, and code 4
  // replaces the file at once. Codes 90, 91, 97 and 98 ask before fetching. Code 99 opens only web
  // addresses and ends the list, and both a yes and a no store its version. Versions compare as
  // numbers. Http downloads need a full SHA-256, and no target may leave the program folder.
  const std::vector<Case> cases = {
      {.name = "comments and empty lines",
       .list = {"# only comments", "", "#a,b,c,d,e,f,g"},
       .fetched = std::vector<std::string>{}},
      {.name = "registry lines with three and four fields",
       .list = {"{registry},software\\mirvanel\\config\\greeting,안녕",
                "{registry},software\\mirvanel\\config\\four,a,b"},
       .registryAfter = {{"software\\mirvanel\\config\\greeting", "안녕"},
                         {"software\\mirvanel\\config\\four", std::nullopt}},
       .fetched = std::vector<std::string>{}},
      {.name = "a scrambled code 0 line waits for the next start",
       .list = {"ENC:{UPDATEPATH}plugin\\,plug_a.so,,1.0,0,$S/f/a"},
       .served = {{"/f/a", {200, kNew}}},
       .filesAfter = {{"plugin/plug_a.so.update", kNew}, {"plugin/plug_a.so", std::nullopt}},
       .modes = {{"plugin/plug_a.so.update", 0644}},
       .pending = true},
      {.name = "versions compare as numbers",
       .list = {"{UPDATEPATH},a.dat,software\\v\\a,1.10.0.0,0,$S/f/a"},
       .served = {{"/f/a", {200, kNew}}},
       .registryBefore = {{"software\\v\\a", "1.9.0.0"}},
       .filesAfter = {{"a.dat.update", kNew}},
       .registryAfter = {{"software\\v\\a", "1.10.0.0"}},
       .pending = true},
      {.name = "older and equal offers are left alone",
       .list = {"{UPDATEPATH},a.dat,software\\v\\a,1.9,0,$S/f/a",
                "{UPDATEPATH},b.dat,software\\v\\b,2.0.0.0,0,$S/f/b"},
       .registryBefore = {{"software\\v\\a", "1.10"}, {"software\\v\\b", "2.0"}},
       .registryAfter = {{"software\\v\\a", "1.10"}, {"software\\v\\b", "2.0"}},
       .fetched = std::vector<std::string>{}},
      {.name = "code 90, yes and yes to the restart",
       .list = {"{UPDATEPATH},app.dat,software\\v\\app,2,90,$S/f/app,새 버전이 있습니다.<br>받을까요?"},
       .served = {{"/f/app", {200, kNew}}},
       .answers = {true, true},
       .result = 2,
       .questions = {"새 버전이 있습니다.\n받을까요?", kRestart},
       .filesAfter = {{"app.dat.update", kNew}},
       .registryAfter = {{"software\\v\\app", "2"}},
       .pending = true},
      {.name = "code 90, no: nothing fetched, the answer remembered",
       .list = {"{UPDATEPATH},app.dat,software\\v\\app,2,90,$S/f/app,받을까요?"},
       .served = {{"/f/app", {200, kNew}}},
       .answers = {false},
       .questions = {"받을까요?"},
       .filesAfter = {{"app.dat.update", std::nullopt}},
       .registryAfter = {{"software\\v\\app", "2"}},
       .fetched = std::vector<std::string>{}},
      {.name = "code 91, yes but not now",
       .list = {"{UPDATEPATH},app.dat,,2,91,$S/f/app,받을까요?"},
       .served = {{"/f/app", {200, kNew}}},
       .answers = {true, false},
       .questions = {"받을까요?", kRestart},
       .filesAfter = {{"app.dat.update", kNew}},
       .pending = true},
      {.name = "code 90 without a question text is skipped",
       .list = {"{UPDATEPATH},app.dat,software\\v\\app,2,90,$S/f/app"},
       .served = {{"/f/app", {200, kNew}}},
       .registryAfter = {{"software\\v\\app", std::nullopt}},
       .fetched = std::vector<std::string>{}},
      {.name = "code 97 after pending files: the finishing program closes us",
       .list = {"{UPDATEPATH},lib.so,,1,92,$S/f/lib", "{UPDATEPATH},setup,,1,97,$S/f/setup,설치할까요?"},
       .served = {{"/f/lib", {200, "lib"}}, {"/f/setup", {200, kNew}}},
       .answers = {true},
       .result = 1,
       .questions = {"설치할까요?"},
       .filesAfter = {{"lib.so.update", "lib"}, {"setup", kNew}},
       .modes = {{"setup", 0755}},
       .runs = {"setup"},
       .pending = true},
      {.name = "code 98 declined",
       .list = {"{UPDATEPATH},setup,software\\v\\setup,1,98,$S/f/setup,설치할까요?"},
       .served = {{"/f/setup", {200, kNew}}},
       .questions = {"설치할까요?"},
       .filesAfter = {{"setup", std::nullopt}},
       .registryAfter = {{"software\\v\\setup", "1"}},
       .fetched = std::vector<std::string>{}},
      {.name = "code 99 ends the list, even after pending files",
       .list = {"{UPDATEPATH},app.dat,,2,90,$S/f/app,받을까요?",
                "{UPDATEPATH},page,software\\v\\page,3,99,https://example.org/news,소식<br>볼까요?",
                "{UPDATEPATH},later.dat,,1,0,$S/f/later"},
       .served = {{"/f/app", {200, kNew}}, {"/f/later", {200, kNew}}},
       .answers = {true, true},
       .questions = {"받을까요?", "소식\n볼까요?"},
       .filesAfter = {{"app.dat.update", kNew}, {"later.dat.update", std::nullopt}},
       .registryAfter = {{"software\\v\\page", "3"}},
       .opened = {"https://example.org/news"},
       .fetched = std::vector<std::string>{"/f/app"},
       .pending = true},
      {.name = "code 99 after a finishing program was started still closes us",
       .list = {"{UPDATEPATH},setup,,1,97,$S/f/setup,설치할까요?",
                "{UPDATEPATH},page,,3,99,https://example.org/news,볼까요?"},
       .served = {{"/f/setup", {200, kNew}}},
       .answers = {true, false},
       .result = 1,
       .questions = {"설치할까요?", "볼까요?"},
       .runs = {"setup"}},
      {.name = "code 99 declined is remembered too",
       .list = {"{UPDATEPATH},page,software\\v\\page,3,99,http://example.org/news,볼까요?"},
       .questions = {"볼까요?"},
       .registryAfter = {{"software\\v\\page", "3"}}},
      {.name = "code 99 opens only web addresses",
       .list = {"{UPDATEPATH},page,,3,99,file:///etc/passwd,열까요?", "{UPDATEPATH},next.dat,,1,0,$S/f/next"},
       .served = {{"/f/next", {200, kNew}}},
       .filesAfter = {{"next.dat.update", kNew}},
       .pending = true},
      {.name = "a failed download keeps the old file and the recorded version",
       .list = {"{UPDATEPATH},tool,software\\v\\tool,2,1,$S/f/missing", "{UPDATEPATH}new\\,x,,2,0,$S/f/missing"},
       .filesBefore = {{"tool", {"old", 0755}}},
       .registryBefore = {{"software\\v\\tool", "1"}},
       .filesAfter = {{"tool", "old"}, {"new", std::nullopt}},
       .registryAfter = {{"software\\v\\tool", "1"}}},
      {.name = "a download cut short is not installed",
       .list = {"{UPDATEPATH},tool,software\\v\\tool,2,1,$S/f/cut"},
       .served = {{"/f/cut", {200, kNew, true}}},
       .filesBefore = {{"tool", {"old", 0755}}},
       .registryBefore = {{"software\\v\\tool", "1"}},
       .filesAfter = {{"tool", "old"}},
       .registryAfter = {{"software\\v\\tool", "1"}}},
      {.name = "a wrong hash is not installed, over http or https",
       .list = {"{UPDATEPATH},a.dat,software\\v\\a,2,0,$H/f/a,," + wrong,
                "{UPDATEPATH},b.dat,software\\v\\b,2,0,$S/f/a,," + wrong},
       .served = {{"/f/a", {200, kNew}}},
       .filesAfter = {{"a.dat.update", std::nullopt}, {"b.dat.update", std::nullopt}},
       .registryAfter = {{"software\\v\\a", std::nullopt}, {"software\\v\\b", std::nullopt}},
       .fetched = std::vector<std::string>{"/f/a", "/f/a"}},
      {.name = "http only with the file's SHA-256",
       .list = {"{UPDATEPATH},bare.dat,,2,0,$H/f/a", "{UPDATEPATH},short.dat,,2,0,$H/f/a,,abc123",
                "{UPDATEPATH},ftp.dat,,2,0,ftp://127.0.0.1/a", "{UPDATEPATH},good.dat,,2,0,$H/f/a,," + Sha256(kNew),
                "{UPDATEPATH},upper.dat,,2,0,$H/f/a,," + [] {
                  // Shows that an uppercase hash is accepted too, as upper.dat is expected to be
                  // saved.
                  std::string h = Sha256(kNew);
                  for (char& ch : h) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                  return h;
                }()},
       .served = {{"/f/a", {200, kNew}}},
       .filesAfter = {{"bare.dat.update", std::nullopt}, {"short.dat.update", std::nullopt},
                      {"ftp.dat.update", std::nullopt}, {"good.dat.update", kNew}, {"upper.dat.update", kNew}},
       .fetched = std::vector<std::string>{"/f/a", "/f/a"},
       .pending = true},
      {.name = "targets outside the program folder are refused",
       .list = {"{UPDATEPATH}..\\,evil,,1,0,$S/f/a", "..\\..\\,evil,,1,0,$S/f/a", "{UPDATEPATH},..\\evil,,1,1,$S/f/a",
                "/tmp/,evil,,1,0,$S/f/a", "C:\\Windows\\,evil.dll,,1,4,$S/f/a", "{sys},evil.dll,,1,0,$S/f/a",
                "{win},evil.ini,,1,0,$S/f/a", "{program}x\\,evil.exe,,1,0,$S/f/a",
                "{UPDATEPATH}sub\\..\\..\\,evil,,1,0,$S/f/a"},
       .served = {{"/f/a", {200, kNew}}},
       .fetched = std::vector<std::string>{}},
      {.name = "code 4 replaces the file at once and keeps its permissions",
       .list = {"{UPDATEPATH}plugin\\,plug_b.so,,2,4,$S/f/a"},
       .served = {{"/f/a", {200, kNew}}},
       .filesBefore = {{"plugin/plug_b.so", {"old", 0750}}},
       .filesAfter = {{"plugin/plug_b.so", kNew}, {"plugin/plug_b.so.new", std::nullopt}},
       .modes = {{"plugin/plug_b.so", 0750}}},
      {.name = "code 4 leaves a waiting replacement alone",
       .list = {"{UPDATEPATH},plug_b.so,,2,4,$S/f/a"},
       .served = {{"/f/a", {200, kNew}}},
       .filesBefore = {{"plug_b.so", {"old"}}, {"plug_b.so.new", {"other"}}},
       .filesAfter = {{"plug_b.so", "old"}},
       .fetched = std::vector<std::string>{}},
      {.name = "code 1 starts the file it saved, made executable",
       .list = {"{UPDATEPATH}bin\\,tool,,2,1,$S/f/a"},
       .served = {{"/f/a", {200, kNew}}},
       .filesAfter = {{"bin/tool", kNew}},
       .modes = {{"bin/tool", 0755}},
       .runs = {"bin/tool"}},
      {.name = "code 2 waits for the program, then removes it",
       .list = {"{UPDATEPATH},inst,,2,2,$S/f/a"},
       .served = {{"/f/a", {200, kNew}}},
       .filesAfter = {{"inst", std::nullopt}},
       .waited = {"inst"}},
      {.name = "code 3 has no meaning here",
       .list = {"{UPDATEPATH},server.dll,,2,3,$S/f/a"},
       .served = {{"/f/a", {200, kNew}}},
       .filesAfter = {{"server.dll", std::nullopt}},
       .fetched = std::vector<std::string>{}},
      {.name = "code 5 asks after the download",
       .list = {"{UPDATEPATH},yes,,2,5,$S/f/a,실행할까요?", "{UPDATEPATH},no,,2,5,$S/f/a,실행할까요?"},
       .served = {{"/f/a", {200, kNew}}},
       .answers = {true, false},
       .questions = {"실행할까요?", "실행할까요?"},
       .filesAfter = {{"yes", kNew}, {"no", kNew}},
       .runs = {"yes"}},
      {.name = "another code is saved in place",
       .list = {"{UPDATEPATH}sound\\,complete.wav,,2,7,$S/f/a"},
       .served = {{"/f/a", {200, kNew}}},
       .filesBefore = {{"sound/complete.wav", {"old", 0640}}},
       .filesAfter = {{"sound/complete.wav", kNew}},
       .modes = {{"sound/complete.wav", 0640}}},
      {.name = "a list in code page 949",
       .list = {"{UPDATEPATH},app.dat,,2,90,$S/f/app," + cp949Question},
       .served = {{"/f/app", {200, kNew}}},
       .questions = {"새 버전을 받을까요?"},
       .fetched = std::vector<std::string>{}},
  };
  // Each case gets fresh folders and a fresh registry, but shares this test's two servers, which
  // is why RunCase uses unique list paths and counts requests.
  for (const auto& c : cases) RunCase(c, https_, http_);
}

TEST_F(CheckUpdateTest, InstalledFileVersionComesFromTheFile) {
  TempDir dir;
  std::string prog = Real(dir.path());
  // This test program carries the project version in its note, like every deliverable.
  std::filesystem::copy_file("/proc/self/exe", prog + "/tool");
  // No registry key is given in the lines below, so the installed version must be read from the
  // copied program itself.
  https_.serve("/f/tool", {200, kNew});
  std::string same = MIRVANEL_PROJECT_VERSION;
  // An offer equal to the version in the file leaves nothing pending.
  https_.serve("/versions", {200, "{UPDATEPATH},tool,," + same + ",0," + https_.base() + "/f/tool\r\n"});
  Recorders rec;
  // No owner is needed, because code 0 asks no questions.
  updater::UpdateChecker checker(prog, rec.services(), nullptr);
  EXPECT_EQ(checker.checkUpdate(https_.base() + "/versions"), 0);
  EXPECT_FALSE(updater::FindUpdateFiles(prog));

  // Adding ".1" makes the offer compare as newer, so the file is fetched and waits as tool.update.
  https_.serve("/versions", {200, "{UPDATEPATH},tool,," + same + ".1,0," + https_.base() + "/f/tool\r\n"});
  EXPECT_EQ(checker.checkUpdate(https_.base() + "/versions"), 0);
  EXPECT_EQ(ReadFile(prog + "/tool.update"), kNew);
}

// A list that is not over https, that answers 404, or whose server certificate cannot be verified
// is not acted on. The same list is read once trust is back.
TEST_F(CheckUpdateTest, ListThatCannotBeTrustedIsNotRead) {
  TempDir dir;
  std::string prog = Real(dir.path());
  std::string list = "{UPDATEPATH},a.dat,,1,0," + https_.base() + "/f/a\r\n";
  https_.serve("/list", {200, list});
  http_.serve("/list", {200, list});
  https_.serve("/missing-list", {404, list});
  https_.serve("/f/a", {200, kNew});

  Recorders rec;
  updater::UpdateChecker checker(prog, rec.services(), nullptr);
  EXPECT_EQ(checker.checkUpdate(http_.base() + "/list"), 0);
  // The http list is not even requested, so the refusal happens before any connection.
  EXPECT_TRUE(http_.requests().empty());
  EXPECT_EQ(checker.checkUpdate(https_.base() + "/missing-list"), 0);
  {
    // A certificate the system does not trust.
    WriteFile(prog + "/empty.pem", "");
    // An empty certificate file leaves OpenSSL with nothing to trust. The variable is restored
    // when this block ends.
    ScopedEnv untrusted("SSL_CERT_FILE", (prog + "/empty.pem").c_str());
    EXPECT_EQ(checker.checkUpdate(https_.base() + "/list"), 0);
  }
  // None of the three refused lists left a pending file.
  EXPECT_FALSE(updater::FindUpdateFiles(prog));
  EXPECT_EQ(checker.checkUpdate(https_.base() + "/list"), 0);
  EXPECT_TRUE(updater::FindUpdateFiles(prog));
}

// With no owner, a code 90 question counts as a no. Nothing is fetched, and findUpdate reports
// nothing pending.
TEST_F(CheckUpdateTest, NoOwnerAnswersNo) {
  TempDir dir;
  std::string prog = Real(dir.path());
  https_.serve("/list", {200, "{UPDATEPATH},app.dat,,2,90," + https_.base() + "/f/a,받을까요?\r\n"});
  https_.serve("/f/a", {200, kNew});
  Recorders rec;
  updater::UpdateChecker checker(prog, rec.services(), nullptr);
  EXPECT_EQ(checker.checkUpdate(https_.base() + "/list"), 0);
  EXPECT_FALSE(updater::FindUpdateFiles(prog));
  EXPECT_EQ(checker.findUpdate(), 0);
}

TEST_F(CheckUpdateTest, ProgramFolderWeCannotWriteIsLeftAlone) {
  // Root writes anywhere a file system allows, so it gets a folder no file can be made in.
  TempDir dir;
  std::string prog = Real(dir.path()) + "/prog";
  // Mode 0555 allows no new files in the folder.
  mkdir(prog.c_str(), 0555);
  // Root ignores that mode, so for root the test uses /proc/self, where no file can be created.
  if (geteuid() == 0) prog = "/proc/self";
  https_.serve("/list", {200, "{UPDATEPATH},a.dat,,1,0," + https_.base() + "/f/a\r\n"});
  Recorders rec;
  updater::UpdateChecker checker(prog, rec.services(), nullptr);
  size_t before = https_.requests().size();
  EXPECT_EQ(checker.checkUpdate(https_.base() + "/list"), 0);
  // Not even the list is requested when the folder cannot be written, and nothing is logged.
  EXPECT_EQ(https_.requests().size(), before);
  EXPECT_TRUE(rec.log.empty());
}

// findUpdate returns 0 with no notice when nothing is pending. With a ".update" file two folders
// down, it returns 1 and gives exactly one notice.
TEST_F(CheckUpdateTest, FindUpdateTellsTheUserOnce) {
  TempDir dir;
  std::string prog = Real(dir.path());
  ScriptedOwner owner;
  UpdateOwner record = owner.record();
  Recorders rec;
  updater::UpdateChecker checker(prog, rec.services(), &record);
  EXPECT_EQ(checker.findUpdate(), 0);
  EXPECT_TRUE(owner.notices.empty());
  std::filesystem::create_directories(prog + "/plugin/deep");
  WriteFile(prog + "/plugin/deep/plug_x.so.update", kNew);
  EXPECT_EQ(checker.findUpdate(), 1);
  EXPECT_EQ(owner.notices, std::vector<std::string>{
                               "프로그램에 필요한 업데이트를 하였습니다.\n마지막 작업을 위해 프로그램을 종료한 후 다시 시작합니다."});
}

// Peak resident memory since the last reset, in bytes.
std::int64_t PeakMemory() {
  // VmHWM is the peak resident size in kB. For example, "VmHWM:   12345 kB" gives 12345 × 1024 =
  // 12641280 bytes. If the field is missing, the result is 0.
  std::string status = ReadFile("/proc/self/status");
  size_t at = status.find("VmHWM:");
  return at == std::string::npos ? 0 : std::atoll(status.c_str() + at + 6) * 1024;
}
bool ResetPeakMemory() {
#if defined(__SANITIZE_ADDRESS__)
  // Under the sanitizer, the peak is left unmeasured and the memory check below is skipped.
  return false;  // freed blocks stay resident in the sanitizer's quarantine
#endif
  // Writing "5" to clear_refs resets this process's peak resident size to its current size, so the
  // next reading covers only what follows.
  FILE* f = std::fopen("/proc/self/clear_refs", "w");
  if (!f) return false;
  bool ok = std::fputs("5", f) >= 0;
  // Succeeds only if both the write and the close worked, since a write error can surface at
  // either point.
  return std::fclose(f) == 0 && ok;
}

// A download larger than the limit is dropped whether or not its length is announced in advance.
// One exactly at the limit is kept, and the large body is never held in memory.
TEST_F(CheckUpdateTest, DownloadPastTheLimitStopsWithoutHoldingIt) {
  TempDir dir;
  std::string prog = Real(dir.path());
  // The limit is 4 MiB = 4194304 bytes. The server sends 96 MiB = 100663296 bytes, 24 times the
  // limit.
  const std::int64_t limit = 4 << 20, sent = 96 << 20;
  https_.serve("/f/big", {.status = 200, .body = {}, .generated = sent});
  https_.serve("/f/big-unknown", {.status = 200, .body = {}, .generated = sent, .lengthUnknown = true});
  // A body exactly as long as the limit is still accepted, as c.dat shows.
  https_.serve("/f/fits", {.status = 200, .body = {}, .generated = limit});
  https_.serve("/list", {200, "{UPDATEPATH},a.dat,,1,0," + https_.base() + "/f/big\r\n"
                              "{UPDATEPATH},b.dat,,1,0," + https_.base() + "/f/big-unknown\r\n"
                              "{UPDATEPATH},c.dat,,1,0," + https_.base() + "/f/fits\r\n"});
  Recorders rec;
  updater::UpdateChecker checker(prog, rec.services(), nullptr);
  checker.setDownloadLimit(limit);
  // When the peak cannot be reset, the memory bound is not checked, but the file checks still run.
  bool measured = ResetPeakMemory();
  std::int64_t before = PeakMemory();
  EXPECT_EQ(checker.checkUpdate(https_.base() + "/list"), 0);
  if (measured) {
    // Growth under 16 MiB is far below the 96 MiB sent, so the oversized body was not kept whole
    // in memory.
    EXPECT_LT(PeakMemory() - before, 16 << 20);
  }
  EXPECT_NE(access((prog + "/a.dat.update").c_str(), F_OK), 0);
  EXPECT_NE(access((prog + "/b.dat.update").c_str(), F_OK), 0);
  // The generated body is expected to be limit bytes of 'x'.
  EXPECT_EQ(ReadFile(prog + "/c.dat.update"), std::string(limit, 'x'));
  ASSERT_GE(rec.log.size(), 2u);
  // The first log line comes from a.dat, the first oversized download, and must say it was "larger
  // than" the limit.
  EXPECT_NE(rec.log[0].find("larger than"), std::string::npos) << rec.log[0];
  for (const auto& f : AllFiles(prog)) EXPECT_EQ(f.find(".download-"), std::string::npos) << f;
}

TEST_F(CheckUpdateTest, AnOversizedListIsNotRead) {
  TempDir dir;
  std::string prog = Real(dir.path());
  // A list one byte over kMaxUpdateListBytes is refused as a whole.
  https_.serve("/list", {.status = 200, .body = {}, .generated = updater::kMaxUpdateListBytes + 1});
  Recorders rec;
  updater::UpdateChecker checker(prog, rec.services(), nullptr);
  EXPECT_EQ(checker.checkUpdate(https_.base() + "/list"), 0);
}

// The system converter swallows A2 E8 whole; a list ending in it once made
// the reader run off the end of the text.
TEST_F(CheckUpdateTest, AListEndingInABrokenCodePagePairIsRead) {
  TempDir dir;
  std::string prog = Real(dir.path());
  https_.serve("/f/a", {200, kNew});
  // The list's only full line ends in a byte pair that the converter treats as one unit, and the
  // same pair follows the last CRLF with no line end.
  https_.serve("/list", {200, "{UPDATEPATH},a.dat,,1,0," + https_.base() + "/f/a,\xC7\xD1\xA2\xE8\r\n\xA2\xE8"});
  Recorders rec;
  updater::UpdateChecker checker(prog, rec.services(), nullptr);
  EXPECT_EQ(checker.checkUpdate(https_.base() + "/list"), 0);
  // The line before the broken pair is still read and its file saved, so the reader stops at the
  // end of the text.
  EXPECT_EQ(ReadFile(prog + "/a.dat.update"), kNew);
}

}  // namespace
}  // namespace mirvanel::test
