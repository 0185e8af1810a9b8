// The library as the program sees it: loaded from its own folder with dlopen,
// reached only through its two exports and the owner record.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <future>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "common/RegistryHelpers.h"
#include "common/UpdateOwner.h"
#include "platform/ModuleVersion.h"
#include "tests/support/TestSupport.h"
#include "tests/updater/TestWebServer.h"
#include "tests/updater/UpdateHarness.h"

namespace mirvanel::test {
namespace {

// Resolves links and relative parts with realpath, so expected paths are canonical and match paths
// built from the real folder; if realpath fails, the path comes back unchanged.
std::string Real(const std::string& path) {
  char buf[PATH_MAX];
  return realpath(path.c_str(), buf) ? buf : path;
}

class Library {
public:
  // RTLD_NOW binds every symbol at load, so an unresolved one fails here rather than at the first
  // call; RTLD_LOCAL keeps the library's symbols out of later lookups. handle_ stays null on
  // failure.
  explicit Library(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
  ~Library() {
    if (handle_) dlclose(handle_);
  }
  // Null when the library did not load or lacks the symbol; otherwise dlsym's address cast to the
  // export's function pointer type T.
  template <typename T>
  T get(const char* name) const {
    return handle_ ? reinterpret_cast<T>(dlsym(handle_, name)) : nullptr;
  }
  // Empty while loaded; after a failed dlopen, dlerror's message, which is what the ASSERT
  // messages print.
  const char* error() const { return handle_ ? "" : dlerror(); }

private:
  void* handle_;
};

// The library is copied into a fresh program folder and loaded from there, then driven by a list
// served over HTTPS.
TEST(UpdateExports, ThroughTheLoadedLibrary) {
  // Sets SSL_CERT_FILE before the server thread and the library's transfers start.
  TestWebServer::TrustTestCertificate();
  TestWebServer server(true);
  TempDir dir;
  std::string prog = Real(dir.path()) + "/prog";
  std::filesystem::create_directories(prog);
  ScopedEnv home("MIRVANEL_HOME", (Real(dir.path()) + "/home").c_str());
  std::filesystem::copy_file(GESTREL_PATH, prog + "/libgestrel.so");
  EXPECT_EQ(GetFileVersion(prog + "/libgestrel.so"), MIRVANEL_PROJECT_VERSION);

  // The script writes ran.txt beside itself, so that file appearing in prog/bin shows it was saved
  // under bin and then run.
  server.serve("/f/script", {200, "#!/bin/sh\necho ran > \"$(dirname \"$0\")/ran.txt\"\n"});
  server.serve("/f/data", {200, "data"});
  // A comment, a code-1 script, a registry line, a four-field registry line that must be ignored,
  // a code-0 file with a version key, and a line whose folder climbs out with "..".
  server.serve("/list", {200, "# the program's own list\r\n"
                              "{UPDATEPATH}bin\\,hello.sh,,1,1," + server.base() + "/f/script\r\n"
                              "{registry},software\\mirvanel\\config\\c_from_list,목록\r\n"
                              "{registry},software\\mirvanel\\config\\c_four,a,b\r\n"
                              "{UPDATEPATH}js\\,a.js,software\\mirvanel\\update\\a.js,1.2,0," + server.base() + "/f/data\r\n"
                              "{UPDATEPATH}..\\,escape,,1,0," + server.base() + "/f/data\r\n"});

  Library lib(prog + "/libgestrel.so");
  auto findupdate = lib.get<FindUpdateProc>("findupdate");
  auto checkupdate = lib.get<CheckUpdateProc>("checkupdate");
  ASSERT_NE(findupdate, nullptr) << lib.error();
  ASSERT_NE(checkupdate, nullptr);

  ScriptedOwner owner;
  UpdateOwner record = owner.record();
  // Before any check nothing is pending, so the answer is 0.
  EXPECT_EQ(findupdate(&record), 0);
  EXPECT_EQ(checkupdate(&record, (server.base() + "/list").c_str()), 0);
  EXPECT_EQ(checkupdate(&record, nullptr), 0);
  // No list line carries a message field, so the owner is never asked anything.
  EXPECT_TRUE(owner.questions.empty());

  // Code 1 started the script it saved; code 0 left a file for the next start.
  std::string ran = prog + "/bin/ran.txt";
  // The script runs apart from the check, so this polls every 50 ms for up to 10 s.
  for (int i = 0; i < 200 && access(ran.c_str(), F_OK) != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ReadFile(ran), "ran\n");
  EXPECT_EQ(ReadFile(prog + "/js/a.js.update"), "data");
  // The ".." line is refused, so nothing lands beside the program folder.
  EXPECT_FALSE(std::filesystem::exists(Real(dir.path()) + "/escape.update"));

  // Registry lines and version keys land in the shared registry store.
  std::string value = "unset";
  // The library and the test read the same registry store, so values written by the check are
  // visible here.
  EXPECT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, "software\\mirvanel\\config\\c_from_list", value));
  EXPECT_EQ(value, "목록");
  // The four-field line is skipped, so the key is absent and the read fails.
  EXPECT_FALSE(ReadRegString(HKEY_LOCAL_MACHINE, "software\\mirvanel\\config\\c_four", value));
  EXPECT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, "software\\mirvanel\\update\\a.js", value));
  EXPECT_EQ(value, "1.2");

  // js/a.js.update is now pending, so findupdate answers 1 and sends exactly one notice to the
  // owner.
  EXPECT_EQ(findupdate(&record), 1);
  EXPECT_EQ(owner.notices.size(), 1u);
  EXPECT_EQ(findupdate(nullptr), 1);  // no owner: the notice is dropped
}

// A server that takes the connection and never says a word: the update list
// transfer waits in its first read until the program closes.
TEST(UpdateExports, ClosingEndsAStalledTransfer) {
  // Port 0 lets the kernel pick a free loopback port, and getsockname reads it back. The listener
  // never accepts, so the connection completes in the backlog and the client's first read never
  // gets data.
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), size), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
  const std::string list = "https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/list";

  TempDir dir;
  std::string prog = Real(dir.path()) + "/prog";
  std::filesystem::create_directories(prog);
  std::filesystem::copy_file(GESTREL_PATH, prog + "/libgestrel.so");
  Library lib(prog + "/libgestrel.so");
  auto checkupdate = lib.get<CheckUpdateProc>("checkupdate");
  ASSERT_NE(checkupdate, nullptr) << lib.error();

  // Atomic because the library's thread reads it through the stopped callback while this thread
  // sets it.
  struct Closing {
    std::atomic<bool> closing{false};
  } state;
  UpdateOwner record{};
  record.context = &state;
  // A captureless lambda converts to the plain function pointer the record holds; it reports 1
  // once closing is set.
  record.stopped = [](void* c) -> int32_t { return static_cast<Closing*>(c)->closing ? 1 : 0; };

  std::promise<int32_t> result;
  std::future<int32_t> answer = result.get_future();
  // The check runs on its own thread so this thread can time it; the promise carries its return
  // value back.
  std::thread check([&] { result.set_value(checkupdate(&record, list.c_str())); });
  // Still waiting for the server: nothing ends it but the close.
  EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
  // Raising the close flag is the only thing that ends the stalled read.
  state.closing = true;
  EXPECT_EQ(answer.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  check.join();
  // A transfer ended by closing still returns 0.
  EXPECT_EQ(answer.get(), 0);
  close(listener);
}

}  // namespace
}  // namespace mirvanel::test
