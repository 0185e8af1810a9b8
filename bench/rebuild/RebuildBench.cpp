// Run by hand: build/bench/rebuild_bench [posts]
// A rebuild of a blog with 20000 stored files, through getRecentPosts and
// through the export: the reply goes to a work file and is read from there,
// and the rows are stored in one transaction; each way should take a second
// or two. The peak memory printed includes the test blog in the same
// process, which builds each reply in memory.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/FieldScrambler.h"
#include "engine/Tsyncpost.h"
#include "engine/Ttistory.h"
#include "tools/testblog/BlogAdmin.h"
#include "tools/testblog/BlogPages.h"
#include "tools/testblog/TestBlog.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

long PeakKiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace mirvanel;
  const int posts = argc > 1 ? std::atoi(argv[1]) : 20000;
  char folder[] = "/tmp/rebuild_bench.XXXXXX";
  if (!mkdtemp(folder)) return 1;

  testblog::TestBlog blog;
  testblog::AddBlogPages(blog);
  testblog::AddBlogAdmin(blog);
  blog.WithState([&](testblog::BlogState& s) {
    s.AddCategory("문서");
    for (int i = 1; i <= posts; ++i) {
      testblog::Post p;
      p.id = std::to_string(i);
      p.blogId = "1";
      p.title = p.id;
      const std::string header = "[::FILES::] " + std::to_string(1000000 + i) + "-3-file " + p.id + ".bin";
      p.description = "<value>" + EncryptStr(header, kScrambleKey) +
                      "</value><br><b>1</b>[##_1C|abcdefghij.tmp||_##]<b>2</b>[##_1C|bcdefghijk.tmp||_##]";
      p.dateCreated = "20261212T10:00:00";
      p.categories.push_back("문서");
      s.posts[i] = p;
    }
    s.nextPostId = posts + 1;
  });
  if (!blog.Start()) return 1;

  Ttistory account(std::string(folder) + "/main.db");
  account.SetLogin(blog.Url("/"), blog.Url("/login"), "user", "password", 6);
  std::string error;
  account.GetUsersBlogs(nullptr, error);
  account.FindOrAddLogin();
  account.LoadCategories(error);

  const std::string exportTemplate =
      "http://{vname}:" + std::to_string(blog.Port()) + "/export/?includeFileContents=false&vname={vname}&pass={pass}";
  for (auto way : {Tsyncpost::Way::RecentPosts, Tsyncpost::Way::Export}) {
    Tsyncpost job(account, way, exportTemplate, "{blogid}-{id}");
    const auto t0 = std::chrono::steady_clock::now();
    job.Start();
    job.Join();
    const TtransrecData r = job.Record().Snapshot();
    std::printf("%-12s %d posts: %zu rows, %s, %.3f s, peak %ld KiB\n",
                way == Tsyncpost::Way::Export ? "export" : "recent posts", posts, job.Results().size(),
                r.error ? r.errorText.c_str() : "ok", Seconds(t0), PeakKiB());
  }
  blog.Stop();
  std::remove((std::string(folder) + "/main.db").c_str());
  rmdir(folder);
  return 0;
}
