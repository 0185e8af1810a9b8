// testblog --port N --user NAME --password WORD [--media DIR] [--category NAME]...
// Serves a blog on 127.0.0.1 until interrupted.
#include <csignal>
#include <pthread.h>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "tools/testblog/BlogPages.h"
#include "tools/testblog/TestBlog.h"
#include "tools/testblog/BlogAdmin.h"

namespace {
int Usage() {
  std::fprintf(stderr,
               "usage: testblog [--port N] [--user NAME] [--password WORD] [--blog-name NAME]\n"
               "                [--media DIR] [--category NAME]...\n");
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  using mirvanel::testblog::TestBlog;
  TestBlog::Options options;
  std::vector<std::string> categories;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (i + 1 >= argc) return Usage();
    std::string value = argv[++i];
    if (arg == "--port") options.port = std::atoi(value.c_str());
    else if (arg == "--user") options.user = value;
    else if (arg == "--password") options.password = value;
    else if (arg == "--blog-name") options.blogName = value;
    else if (arg == "--media") options.mediaFolder = value;
    else if (arg == "--category") categories.push_back(value);
    else return Usage();
  }
  // Blocked before any thread starts, so only the wait below receives them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  TestBlog blog(options);
  mirvanel::testblog::AddBlogPages(blog);
  blog.WithState([&](mirvanel::testblog::BlogState& s) {
    for (const std::string& c : categories) s.AddCategory(c);
  });
  mirvanel::testblog::AddBlogAdmin(blog);
  if (!blog.Start()) {
    std::fprintf(stderr, "testblog: cannot listen on 127.0.0.1:%d\n", options.port);
    return 1;
  }
  std::printf("testblog: XML-RPC at %s (user %s)\n", blog.Url("/").c_str(), options.user.c_str());
  std::fflush(stdout);
  int received = 0;
  sigwait(&stopSignals, &received);
  blog.Stop();
  return 0;
}
