// The library as the program sees it: loaded from its own folder with dlopen,
// reached only through its two exports and the owner record.
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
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

std::string Real(const std::string& path) {
  char buf[PATH_MAX];
  return realpath(path.c_str(), buf) ? buf : path;
}

class Library {
public:
  explicit Library(const std::string& path) : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
  ~Library() {
    if (handle_) dlclose(handle_);
  }
  template <typename T>
  T get(const char* name) const {
    return handle_ ? reinterpret_cast<T>(dlsym(handle_, name)) : nullptr;
  }
  const char* error() const { return handle_ ? "" : dlerror(); }

private:
  void* handle_;
};

TEST(UpdateExports, ThroughTheLoadedLibrary) {
  TestWebServer::TrustTestCertificate();
  TestWebServer server(true);
  TempDir dir;
  std::string prog = Real(dir.path()) + "/prog";
  std::filesystem::create_directories(prog);
  ScopedEnv home("MIRVANEL_HOME", (Real(dir.path()) + "/home").c_str());
  std::filesystem::copy_file(GESTREL_PATH, prog + "/libgestrel.so");
  EXPECT_EQ(GetFileVersion(prog + "/libgestrel.so"), MIRVANEL_PROJECT_VERSION);

  server.serve("/f/script", {200, "#!/bin/sh\necho ran > \"$(dirname \"$0\")/ran.txt\"\n"});
  server.serve("/f/data", {200, "data"});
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
  EXPECT_EQ(findupdate(&record), 0);
  EXPECT_EQ(checkupdate(&record, (server.base() + "/list").c_str()), 0);
  EXPECT_EQ(checkupdate(&record, nullptr), 0);
  EXPECT_TRUE(owner.questions.empty());

  // Code 1 started the script it saved; code 0 left a file for the next start.
  std::string ran = prog + "/bin/ran.txt";
  for (int i = 0; i < 200 && access(ran.c_str(), F_OK) != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ReadFile(ran), "ran\n");
  EXPECT_EQ(ReadFile(prog + "/js/a.js.update"), "data");
  EXPECT_FALSE(std::filesystem::exists(Real(dir.path()) + "/escape.update"));

  // Registry lines and version keys land in the shared registry store.
  std::string value = "unset";
  EXPECT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, "software\\mirvanel\\config\\c_from_list", value));
  EXPECT_EQ(value, "목록");
  EXPECT_FALSE(ReadRegString(HKEY_LOCAL_MACHINE, "software\\mirvanel\\config\\c_four", value));
  EXPECT_TRUE(ReadRegString(HKEY_LOCAL_MACHINE, "software\\mirvanel\\update\\a.js", value));
  EXPECT_EQ(value, "1.2");

  EXPECT_EQ(findupdate(&record), 1);
  EXPECT_EQ(owner.notices.size(), 1u);
  EXPECT_EQ(findupdate(nullptr), 1);  // no owner: the notice is dropped
}

}  // namespace
}  // namespace mirvanel::test
