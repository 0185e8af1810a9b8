/*
 * Implements the test blog's web pages: login, post pages, and attachment redirects and downloads.
 * AddBlogPages creates one Sessions object shared by the login handler, which adds a token on a
 * correct login, and the post-page handler, which checks drafts against those tokens. PostPage
 * renders pages under the state lock, and the attachment paths look up media through FindMedia,
 * which copies the object out before the response is built. FormValue is the shared parser for
 * form bodies and queries.
 */
#include "tools/testblog/BlogPages.h"

#include <memory>
#include <mutex>
#include <random>
#include <set>

#include "common/TextHelpers.h"

namespace mirvanel::testblog {

namespace {

// Tokens are only ever added and none is removed, so every login stays valid for the life of this
// object.
struct Sessions {
  std::mutex mutex;
  std::set<std::string> tokens;

  std::string Open() {
    // Each thread seeds its own generator once, so Open needs the mutex only for the set.
    static thread_local std::mt19937_64 random{std::random_device{}()};
    // The token is the decimal text of one 64-bit draw.
    const std::string token = std::to_string(random());
    std::lock_guard lock(mutex);
    tokens.insert(token);
    return token;
  }
  // Splits the header at ';', trims each pair and accepts a BLOGSESSION value found in the token
  // set; a request carrying several such cookies passes if any one of them is known.
  bool Valid(const HttpRequest& request) {
    // "Cookie: a=1; BLOGSESSION=123"
    const std::string cookies = request.Header("Cookie");
    std::string::size_type from = 0;
    while (from < cookies.size()) {
      std::string::size_type end = cookies.find(';', from);
      if (end == std::string::npos) end = cookies.size();
      const std::string pair = Trim(cookies.substr(from, end - from));
      const std::string prefix = std::string(kSessionCookie) + "=";
      if (pair.rfind(prefix, 0) == 0) {
        std::lock_guard lock(mutex);
        if (tokens.count(pair.substr(prefix.size()))) return true;
      }
      // Stepping past the ';' also ends the loop after the last pair, whose end is the header's
      // size.
      from = end + 1;
    }
    return false;
  }
};

void Html(HttpResponse& response, int status, const char* reason, const std::string& body) {
  response.status = status;
  response.reason = reason;
  response.headers.emplace_back("Content-Type", "text/html; charset=utf-8");
  response.body = body;
}

const char kLoginForm[] =
    "<html><body><form method=\"post\" action=\"/login\"><input name=\"loginid\"><input type=\"password\" "
    "name=\"password\"><input type=\"checkbox\" name=\"save\"></form></body></html>\n";


// The page of a post: its body with each attachment markup made a link.
std::string PostPage(TestBlog& blog, const Post& post, const std::map<int64_t, MediaObject>& media) {
  std::string body = post.description;
  std::string page;
  int n = 0;
  static const std::string kOpen = "[##_1C|", kClose = "||_##]";
  // Each pass consumes the body up to and including one closing marker, so the loop ends when no
  // complete markup remains; a trailing unclosed opening is copied to the page unchanged.
  for (;;) {
    const auto a = body.find(kOpen);
    if (a == std::string::npos) break;
    const auto b = body.find(kClose, a);
    if (b == std::string::npos) break;
    page += body.substr(0, a);
    const std::string name = body.substr(a + kOpen.size(), b - a - kOpen.size());
    // Media are tried in key order and only the first whose url ends with "/" plus the name is
    // used; an empty name, or no match, writes nothing for the markup.
    for (const auto& [id, m] : media) {
      if (name.empty() || m.url.size() < name.size() + 1 ||
          m.url.compare(m.url.size() - name.size() - 1, std::string::npos, "/" + name) != 0)
        continue;
      const std::string path = "/attachment/" + m.id + "/" + name;
      // n counts written links only, so skipped markup does not shift the rotation: the first link
      // is an image, the second an absolute link, the third scheme-relative, and then the cycle
      // repeats.
      switch (n++ % 3) {
        case 0:
          page += "<img src=\"" + path + "\" alt=\"\">";
          break;
        case 1:
          page += "<a href='" + blog.Url(path) + "'>" + m.name + "</a>";
          break;
        default:
          // Dropping the first five characters of the absolute address leaves the scheme-relative
          // form noted beside it.
          page += "<a href=\"" + blog.Url(path).substr(5) + "\">" + m.name + "</a>";  // "//127.0.0.1:port/..."
      }
      break;
    }
    body.erase(0, b + kClose.size());
  }
  page += body;
  return "<html><head><title>" + post.title + "</title></head><body><h1>" + post.title +
         "</h1><div class=\"article\">" + page + "</div></body></html>\n";
}

bool FindMedia(TestBlog& blog, const std::string& rest, MediaObject& out) {
  // The media id is the text before the first '/'; without a '/' the whole rest is the id.
  const std::string id = rest.substr(0, rest.find('/'));
  bool found = false;
  blog.WithState([&](BlogState& s) {
    for (const auto& [key, m] : s.media)
      if (m.id == id) {
        out = m;
        found = true;
      }
  });
  return found;
}

}  // namespace

std::string FormValue(const std::string& body, const std::string& name) {
  // Using <= lets the last pair be examined, even an empty one after a trailing '&'; the first
  // pair starting with name and '=' wins, and a bare name without '=' does not match.
  for (std::string::size_type from = 0; from <= body.size();) {
    std::string::size_type end = body.find('&', from);
    if (end == std::string::npos) end = body.size();
    const std::string pair = body.substr(from, end - from);
    if (pair.rfind(name + "=", 0) == 0) {
      std::string value;
      URLDecode(pair.substr(name.size() + 1), value);
      return value;
    }
    from = end + 1;
  }
  return {};
}

void AddBlogPages(TestBlog& blog) {
  // Shared by the handlers below, so that a cookie issued by the login is known to the post pages.
  auto sessions = std::make_shared<Sessions>();

  blog.RegisterHandler("GET", "/login", [](TestBlog&, const HttpRequest&, HttpResponse& rs) {
    Html(rs, 200, "OK", kLoginForm);
  });
  blog.RegisterHandler("POST", "/login", [sessions](TestBlog& b, const HttpRequest& rq, HttpResponse& rs) {
    bool right = false;
    b.WithState([&](BlogState& s) {
      // Both fields must equal the stored user and password exactly, after URL decoding.
      right = FormValue(rq.body, "loginid") == s.user && FormValue(rq.body, "password") == s.password;
    });
    if (!right) {
      Html(rs, 200, "OK", kLoginForm);
      return;
    }
    Html(rs, 302, "Found", "");
    rs.headers.emplace_back("Location", "/owner/");
    rs.headers.emplace_back("Set-Cookie", std::string(kSessionCookie) + "=" + sessions->Open() + "; path=/");
  });

  blog.RegisterHandler("GET", "/", [sessions](TestBlog& b, const HttpRequest& rq, HttpResponse& rs) {
    const std::string id = rq.path.substr(1);
    // Only an all-digit remainder is looked up, so "/" itself and any other path reaching this
    // handler answer 404.
    const bool digits = !id.empty() && id.find_first_not_of("0123456789") == std::string::npos;
    std::string page;
    bool found = false, draft = false;
    if (digits) {
      b.WithState([&](BlogState& s) {
        if (const Post* p = s.FindPost(id)) {
          found = true;
          draft = !p->publish;
          // The page is built inside the lock because PostPage reads the post and the media map by
          // reference.
          page = PostPage(b, *p, s.media);
        }
      });
    }
    if (!found) return Html(rs, 404, "Not Found", "<html><body><h1>Not Found</h1></body></html>\n");
    // The session is checked only after the post is found, so a missing post gives 404 with or
    // without a login.
    if (draft && !sessions->Valid(rq)) return Html(rs, 403, "Forbidden", kLoginForm);
    Html(rs, 200, "OK", page);
  });

  blog.RegisterHandler("*", "/redirect/", [](TestBlog& b, const HttpRequest& rq, HttpResponse& rs) {
    MediaObject m;
    if (!FindMedia(b, rq.path.substr(std::string("/redirect/").size()), m))
      return Html(rs, 404, "Not Found", "");
    Html(rs, 302, "Found", "");
    // Once the id is known, the Location repeats the request's remainder as sent, name part
    // included.
    rs.headers.emplace_back("Location", "/attachment/" + rq.path.substr(std::string("/redirect/").size()));
  });

  blog.RegisterHandler("*", "/download/", [](TestBlog& b, const HttpRequest& rq, HttpResponse& rs) {
    MediaObject m;
    if (!FindMedia(b, rq.path.substr(std::string("/download/").size()), m))
      return Html(rs, 404, "Not Found", "");
    rs.status = 200;
    rs.reason = "OK";
    rs.headers.emplace_back("Content-Type", "application/octet-stream");
    rs.headers.emplace_back("Content-Disposition", "attachment; filename=\"" + m.name + "\"");
    // The body is taken from the media file, from offset 0, for the recorded size.
    rs.bodyFile = m.file;
    rs.fileOffset = 0;
    rs.fileLength = m.size;
  });
}

}  // namespace mirvanel::testblog
