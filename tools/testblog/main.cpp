// testblog --port N --user NAME --password WORD [--media DIR] [--state DIR] [--category NAME]...
// Serves a blog on 127.0.0.1 until interrupted; with --state its content
// lives in that folder and survives a restart.
#include <csignal>
#include <ctime>
#include <sys/stat.h>
#include <pthread.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "tools/testblog/BlogPages.h"
#include "tools/testblog/TestBlog.h"
#include "tools/testblog/BlogAdmin.h"
#include "tools/testblog/BlogStateFile.h"
#include "tools/testblog/DemoFiles.h"

namespace {
int Usage() {
  std::fprintf(stderr,
               "usage: testblog [--port N] [--user NAME] [--password WORD] [--blog-name NAME]\n"
               "                [--media DIR] [--state DIR] [--category NAME]...\n");
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  using mirvanel::testblog::TestBlog;
  TestBlog::Options options;
  std::vector<std::string> categories;
  std::string stateFolder;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Every flag takes a value, so a trailing flag without one, like any unknown flag, prints the
    // usage and exits with 2.
    if (i + 1 >= argc) return Usage();
    std::string value = argv[++i];
    // atoi turns a non-numeric port into 0.
    if (arg == "--port") options.port = std::atoi(value.c_str());
    else if (arg == "--user") options.user = value;
    else if (arg == "--password") options.password = value;
    else if (arg == "--blog-name") options.blogName = value;
    else if (arg == "--media") options.mediaFolder = value;
    else if (arg == "--category") categories.push_back(value);
    else if (arg == "--state") stateFolder = value;
    else return Usage();
  }
  // Blocked before any thread starts, so only the wait below receives them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // SIGINT and SIGTERM now stay pending until sigtimedwait below collects them, instead of ending
  // the process.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  std::string stateFile;
  if (!stateFolder.empty()) {
    // A state folder overrides --media, so the media always lands inside it.
    options.mediaFolder = stateFolder + "/media";
    // Failures here, including a folder that already exists, are ignored.
    mkdir(stateFolder.c_str(), 0700);
    mkdir(options.mediaFolder.c_str(), 0700);
    stateFile = stateFolder + "/blog.xml";
  }
  TestBlog blog(options);
  mirvanel::testblog::AddBlogPages(blog);
  blog.WithState([&](mirvanel::testblog::BlogState& s) {
    for (const std::string& c : categories) s.AddCategory(c);
  });
  mirvanel::testblog::AddBlogAdmin(blog);
  mirvanel::testblog::AddDemoFiles(blog);
  if (!blog.Start()) {
    std::fprintf(stderr, "testblog: cannot listen on 127.0.0.1:%d\n", options.port);
    return 1;
  }
  // Loading runs under WithState into the blog that is already serving; on a refusal the program
  // exits before the save loop, so the file is never written over.
  if (!stateFile.empty()) {
    bool loaded = true;
    blog.WithState([&](mirvanel::testblog::BlogState& s) {
      loaded = mirvanel::testblog::LoadBlogState(s, blog.Url("/"), stateFile);
    });
    if (!loaded) {
      std::fprintf(stderr, "testblog: %s is not a state this program wrote; not touching it\n", stateFile.c_str());
      return 1;
    }
  }
  std::printf("testblog: XML-RPC at %s (user %s)\n", blog.Url("/").c_str(), options.user.c_str());
  std::fflush(stdout);
  // With a state folder, what changed is written within a second, and once more at the stop.
  size_t served = 0;
  auto save = [&] {
    if (stateFile.empty()) return;
    // The log length serves as a change marker: a save happens only when the log has grown since
    // the last one.
    size_t now = blog.Log().size();
    if (now == served) return;
    served = now;
    blog.WithState([&](const mirvanel::testblog::BlogState& s) {
      if (!mirvanel::testblog::SaveBlogState(s, blog.Url("/"), stateFile))
        std::fprintf(stderr, "testblog: cannot write %s\n", stateFile.c_str());
    });
  };
  // sigtimedwait returns -1 after each idle second, which runs a save; a caught signal returns its
  // number and ends the loop.
  timespec second{1, 0};
  while (sigtimedwait(&stopSignals, nullptr, &second) < 0) save();
  blog.Stop();
  // A count the log cannot reach makes the comparison in save fail, so the final save runs even
  // when nothing changed.
  served = static_cast<size_t>(-1);
  save();
  return 0;
}
