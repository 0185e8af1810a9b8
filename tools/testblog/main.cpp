// testblog --port N --user NAME --password WORD [--media DIR] [--category NAME]...
// Serves a blog on 127.0.0.1 until interrupted.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "tools/testblog/TestBlog.h"

namespace {
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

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
  TestBlog blog(options);
  blog.WithState([&](mirvanel::testblog::BlogState& s) {
    for (const std::string& c : categories) s.AddCategory(c);
  });
  if (!blog.Start()) {
    std::fprintf(stderr, "testblog: cannot listen on 127.0.0.1:%d\n", options.port);
    return 1;
  }
  std::printf("testblog: XML-RPC at %s (user %s)\n", blog.Url("/").c_str(), options.user.c_str());
  std::fflush(stdout);
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  while (!g_stop) pause();
  blog.Stop();
  return 0;
}
