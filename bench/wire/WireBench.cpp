// Run by hand: build/bin/wire_bench
// The catalogue rebuild reads a getRecentPosts reply of up to 20000 posts, and
// transfers move parts of several megabytes; both should stay well under a
// second on a desktop machine.
#include <chrono>
#include <cstdio>
#include <string>

#include "common/httpupload/THTTPSend2.h"
#include "engine/Txmlrpc.h"
#include "tools/testblog/TestBlog.h"

namespace {

// Seconds elapsed on the steady clock since the given point, as a fraction of a second.
double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main() {
  using namespace mirvanel;
  std::string reply = "<?xml version=\"1.0\"?><methodResponse><params><param><value><array><data>";
  // Builds the reply by hand: 20000 structs, each with a postid, an entity-escaped description
  // holding a link, one category and a date, so the parse runs on a reply of the size the file's
  // opening comment names.
  for (int i = 0; i < 20000; ++i) {
    reply += "<value><struct><member><name>postid</name><value><string>" + std::to_string(i) +
             "</string></value></member><member><name>description</name><value><string>[::FILES::]"
             "&lt;a href=&quot;http://blog.example/attachment/" + std::to_string(i) +
             ".part&quot;&gt;part&lt;/a&gt;</string></value></member><member><name>categories</name><value><array>"
             "<data><value><string>문서</string></value></data></array></value></member><member><name>dateCreated"
             "</name><value><dateTime.iso8601>20240101T00:00:00</dateTime.iso8601></value></member></struct></value>";
  }
  reply += "</data></array></value></param></params></methodResponse>";
  Txmlrpc x;
  auto t0 = std::chrono::steady_clock::now();
  // Only the parse is timed. The count printed is whatever Groups() holds after it.
  x.ParseResponse(reply, Txmlrpc::kStructMode);
  std::printf("parse %zu bytes, %zu posts: %.3f s\n", reply.size(), x.Groups().size(), Seconds(t0));

  testblog::TestBlog blog;
  // Exit status 1 when the test blog cannot start, before any download is tried.
  if (!blog.Start()) return 1;
  // 8 MiB of 'p' bytes are stored as media and then fetched back over HTTP, timing only the GET.
  std::string part(8 * 1024 * 1024, 'p');
  blog.WithState([&](testblog::BlogState& s) { blog.StoreMedia(s, "part.bin", part); });
  std::string url = blog.Url("/attachment/1/part.bin");
  httpupload::THTTPSend2 http;
  t0 = std::chrono::steady_clock::now();
  bool ok = http.HTTPMethod("GET", url);
  std::printf("download %zu bytes: %s, %.3f s\n", http.Document.size(), ok ? "ok" : "failed", Seconds(t0));
  // The exit status follows the download alone; the parse timing never fails the run.
  return ok ? 0 : 1;
}
