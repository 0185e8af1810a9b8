/*
 * Tests how a post's attachment addresses are found and turned into web addresses.
 * ReadFileLinkList reads a Base64, bar-separated list inside a filelink tag.
 * CollectAttachmentNames takes the names out of the post markup. ResolvePartAddresses finds each
 * name in the post page and resolves it against the page address with ResolveAddress.
 * GetPartAddresses joins these steps through a PartAddressSource, played here by FakeSource, and
 * reports whether the list or the page supplied the result.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/TextHelpers.h"
#include "engine/PartAddresses.h"

namespace mirvanel {
namespace {

using List = std::vector<std::string>;

// "http://h.example/a/x.tmp|" and friends, Base64 as the upload writes them.
std::string B64(const std::string& s) {
  // The standard Base64 alphabet, indexed by each 6-bit group.
  static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  std::size_t i = 0;
  // Only whole 3-byte groups go through here; writing i + 2 < size instead of i < size - 2 avoids
  // an unsigned wrap on strings shorter than two bytes.
  for (; i + 2 < s.size(); i += 3) {
    // Casting to unsigned char keeps bytes of 0x80 and up from sign-extending into the higher bits
    // of the 24-bit value.
    const unsigned v = (unsigned char)s[i] << 16 | (unsigned char)s[i + 1] << 8 | (unsigned char)s[i + 2];
    out += {t[v >> 18], t[v >> 12 & 63], t[v >> 6 & 63], t[v & 63]};
  }
  // Leftover bytes are padded with '=', e.g. "ab": v = 0x616200, giving indices 24, 22, 8, which
  // is "YWI=".
  if (s.size() - i == 1) {
    const unsigned v = (unsigned char)s[i] << 16;
    out += {t[v >> 18], t[v >> 12 & 63], '=', '='};
  } else if (s.size() - i == 2) {
    const unsigned v = (unsigned char)s[i] << 16 | (unsigned char)s[i + 1] << 8;
    out += {t[v >> 18], t[v >> 12 & 63], t[v >> 6 & 63], '='};
  }
  return out;
}

// Every entry gets a trailing "|", so the last piece is empty; the second case below checks that a
// list without it reads the same.
std::string FileLinks(const List& addresses) {
  std::string s = "<filelink>";
  for (const auto& a : addresses) s += B64(a) + "|";
  return s + "</filelink>";
}

// The list is accepted only when it has at least one entry and every entry is an http or https
// address with a valid host. One bad entry rejects the whole list, even after a good one.
TEST(PartAddresses, FileLinkListIsTrustedOnlyWithFetchableAddresses) {
  struct Case {
    std::string body;
    bool ok;
    List list;
  } cases[] = {
      {"<value>x</value><br>" + FileLinks({"http://b.example/att/aaa.tmp", "https://b.example:8443/att/bbb.tmp"}),
       true,
       {"http://b.example/att/aaa.tmp", "https://b.example:8443/att/bbb.tmp"}},
      // no empty last piece
      {"<FILELINK>" + B64("http://b.example/1") + "|" + B64("http://b.example/2") + "</FILELINK>", true,
       {"http://b.example/1", "http://b.example/2"}},
      {"<filelink></filelink>", false, {}},
      {"<filelink>|</filelink>", false, {}},
      {"no list at all", false, {}},
      {FileLinks({"http://bad_host/a"}), false, {}},
      {FileLinks({"file:///etc/passwd"}), false, {}},
      {FileLinks({"ftp://b.example/a"}), false, {}},
      // a good first entry does not carry a bad one after it
      {FileLinks({"http://b.example/a", "file:///etc/passwd"}), false, {}},
      {"<filelink>not*base64|</filelink>", false, {}},
  };
  for (const auto& c : cases) {
    // Seeded with "stale" so each case shows the output is replaced on success and left empty on
    // failure.
    List list = {"stale"};
    EXPECT_EQ(ReadFileLinkList(c.body, list), c.ok) << c.body;
    EXPECT_EQ(list, c.list) << c.body;
  }
}

// Each [##_1C|name||_##] block gives one name, in page order; the value and b tags around them add
// nothing.
TEST(PartAddresses, AttachmentMarkupGivesOneEntryEach) {
  List list;
  CollectAttachmentNames(
      "<value>A1B2</value><br><b>1</b>[##_1C|aaaa.tmp||_##]<b>2</b>[##_1C|bbbb.tmp||_##]<b>3</b>[##_1C|cccc.tmp||_##]"
      "<br>",
      list);
  EXPECT_EQ(list, (List{"aaaa.tmp", "bbbb.tmp", "cccc.tmp"}));
}

// The page address has an upper-case host, a port and a last segment "123". Absolute links keep
// their written case, "//" links take http, "/" links use the lower-cased host and port, bare
// relative links replace "123", and blanks after href= or inside the quote are skipped.
TEST(PartAddresses, ResolvesEachEntryAgainstThePage) {
  const std::string pageAddress = "http://Blog.example:8080/entry/123";
  struct Case {
    std::string page;
    std::string entry;
    std::string resolved;
  } cases[] = {
      {R"(<a href="http://b.example/attach/1/aaaa.tmp">)", "aaaa.tmp", "http://b.example/attach/1/aaaa.tmp"},
      {R"(<img src='HTTPS://b.example/aaaa.tmp'>)", "aaaa.tmp", "HTTPS://b.example/aaaa.tmp"},
      {R"(<a href="//cdn.example/x/aaaa.tmp">)", "aaaa.tmp", "http://cdn.example/x/aaaa.tmp"},
      {R"(<a href="/attachment/aaaa.tmp">)", "aaaa.tmp", "http://blog.example:8080/attachment/aaaa.tmp"},
      {R"(<img src="images/aaaa.tmp">)", "aaaa.tmp", "http://Blog.example:8080/entry/images/aaaa.tmp"},
      {R"(<a href= "  /att/aaaa.tmp">)", "aaaa.tmp", "http://blog.example:8080/att/aaaa.tmp"},
      // more than 100 characters back to the quote: left as it was
      {"<a href=\"http://b.example/" + std::string(100, 'd') + "/aaaa.tmp\">", "aaaa.tmp", "aaaa.tmp"},
  };
  for (const auto& c : cases) {
    List list = {c.entry};
    // An empty return means success, even for the 100-character case where the entry is left
    // unresolved.
    EXPECT_EQ(ResolvePartAddresses(c.page, pageAddress, list), "") << c.page;
    EXPECT_EQ(list, List{c.resolved}) << c.page;
  }
}

// The walk stops at the first name missing from the page: aaaa is resolved, zzzz and everything
// after it keep their names, and the not-found text comes back.
TEST(PartAddresses, AMissingEntryStopsWithTheNotFoundText) {
  List list = {"aaaa.tmp", "zzzz.tmp", "bbbb.tmp"};
  const std::string page = R"(<a href="/f/aaaa.tmp"></a><a href="/f/bbbb.tmp"></a>)";
  EXPECT_EQ(ResolvePartAddresses(page, "http://b.example/entry/1", list), "파일주소를 찾을수 없습니다.");
  EXPECT_EQ(list, (List{"http://b.example/f/aaaa.tmp", "zzzz.tmp", "bbbb.tmp"}));
}

// A link with a non-web scheme counts as not found: bbbb keeps its name and the same text is
// returned.
TEST(PartAddresses, APageLinkingElsewhereThanTheWebStopsTheWalk) {
  List list = {"aaaa.tmp", "bbbb.tmp"};
  const std::string page = R"(<a href="/f/aaaa.tmp"></a><a href="file:///tmp/bbbb.tmp"></a>)";
  EXPECT_EQ(ResolvePartAddresses(page, "http://b.example/entry/1", list), "파일주소를 찾을수 없습니다.");
  EXPECT_EQ(list, (List{"http://b.example/f/aaaa.tmp", "bbbb.tmp"}));
}

// Shows that the query is dropped before the last '/' of the path is taken ("?x=1/2" still gives
// /a/z). A base with no path gains "/", "?y=2" replaces only the query, and a non-web scheme
// passes through unchanged. A ':' after a '/' is not read as a scheme.
TEST(PartAddresses, ResolvesRelativeAddresses) {
  struct Case {
    const char* base;
    const char* address;
    const char* resolved;
  } cases[] = {
      {"http://h.example/a/b?x=1", "http://o.example/z", "http://o.example/z"},
      {"https://h.example/a/b", "//o.example/z", "https://o.example/z"},
      {"http://H.example:81/a/b", "/z", "http://h.example:81/z"},
      {"http://h.example/a/b?x=1/2", "z", "http://h.example/a/z"},
      {"http://h.example", "z", "http://h.example/z"},
      {"http://h.example/a/b?x=1", "?y=2", "http://h.example/a/b?y=2"},
      {"http://h.example/a/b", "file:///etc/passwd", "file:///etc/passwd"},
      {"http://h.example/a/b", "img/a:b", "http://h.example/a/img/a:b"},
  };
  for (const auto& c : cases) EXPECT_EQ(ResolveAddress(c.base, c.address), c.resolved) << c.address;
}

// The header name is matched without regard to case and the value's surrounding blanks are
// trimmed. Values beyond 32 bits are kept, and an empty value or trailing non-digits give -1.
// "X-Content-Length" does not match, and the first real match wins (9, not 3).
TEST(PartAddresses, ContentLength) {
  struct Case {
    List headers;
    std::int64_t length;
  } cases[] = {
      {{"HTTP/1.0 200 OK", "Content-Length: 6001", ""}, 6001},
      {{"content-length:   12  "}, 12},
      {{"CONTENT-LENGTH:7"}, 7},
      {{"Content-Length: 5000000000"}, 5000000000LL},
      {{"Content-Length: 12x"}, -1},
      {{"Content-Length: "}, -1},
      {{"Content-Type: text/xml"}, -1},
      {{"X-Content-Length: 5", "Content-Length: 9", "Content-Length: 3"}, 9},
  };
  // Every case has at least one header, so headers[0] exists for the failure message.
  for (const auto& c : cases) EXPECT_EQ(GetContentLength(c.headers), c.length) << c.headers[0];
}

// A well-formed host is not enough to fetch: ftp passes IsValidHostName but only http and https
// pass IsFetchableAddress. User info is allowed; a port with letters, an underscore in the host or
// an empty host fail both checks.
TEST(PartAddresses, HostChecks) {
  struct Case {
    const char* url;
    bool valid;
    bool fetchable;
  } cases[] = {
      {"http://blog.example.com/a", true, true},
      {"https://BLOG-1.example:8443/a", true, true},
      {"http://127.0.0.1:5000", true, true},
      {"http://user:pw@b.example/", true, true},
      {"ftp://b.example/a", true, false},
      {"file:///etc/passwd", false, false},
      {"http://bad_host/a", false, false},
      {"http://b.example:80x/a", false, false},
      {"http:///a", false, false},
      {"no address", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsValidHostName(c.url), c.valid) << c.url;
    EXPECT_EQ(IsFetchableAddress(c.url), c.fetchable) << c.url;
  }
}

// A blog seen through the lookup's three questions.
class FakeSource final : public PartAddressSource {
public:
  // description and link are what GetPost hands back; a non-empty fault makes GetPost return that
  // text instead.
  std::string description, link = "http://b.example/entry/5", fault;
  // Keyed by exact address; an unknown address gives an empty page.
  std::map<std::string, std::string> pages;
  bool checkFileLink = false;
  // Counts AdminLogin calls; the markup path logs in once before reading the page.
  int logins = 0;
  // Every address GetPage was asked for, in order, so tests can prove no page was read.
  std::vector<std::string> fetched;

  // Returns an empty string on success; on a fault the output arguments are left untouched.
  std::string GetPost(const std::string&, std::string& d, std::string& l) override {
    if (!fault.empty()) return fault;
    d = description;
    l = link;
    return {};
  }
  void AdminLogin() override { ++logins; }
  std::string GetPage(const std::string& address) override {
    fetched.push_back(address);
    auto it = pages.find(address);
    return it == pages.end() ? std::string() : it->second;
  }
  bool CheckFileLink() const override { return checkFileLink; }
};

// Three attachment names; kPage links them with a root-relative address, an absolute single-quoted
// one and a relative one, so one page covers the three resolution forms.
const char* kMarkup = "<b>1</b>[##_1C|aaaa.tmp||_##]<b>2</b>[##_1C|bbbb.tmp||_##]<b>3</b>[##_1C|cccc.tmp||_##]";
const char* kPage =
    R"(<img src="/attach/aaaa.tmp"><a href='http://b.example/f/bbbb.tmp'>b</a><a href="files/cccc.tmp">c</a>)";

// With a good list and no check setting, the list is returned as is: no login and no page read.
TEST(PartAddresses, LookupUsesTheFileLinkListWithoutReadingThePage) {
  FakeSource blog;
  blog.description = std::string("<value>X</value><br>") + kMarkup + "<br>" +
                     FileLinks({"http://b.example/att/a1", "http://b.example/att/a2"});
  List list;
  bool fromList = false;
  EXPECT_EQ(GetPartAddresses(blog, "5", list, fromList), "");
  EXPECT_TRUE(fromList);
  EXPECT_EQ(list, (List{"http://b.example/att/a1", "http://b.example/att/a2"}));
  EXPECT_TRUE(blog.fetched.empty());
  EXPECT_EQ(blog.logins, 0);

  // The same description then yields the three markup entries resolved from the page, not the two
  // list entries.
  blog.checkFileLink = true;  // the setting makes it read the page anyway
  blog.pages[blog.link] = kPage;
  EXPECT_EQ(GetPartAddresses(blog, "5", list, fromList), "");
  EXPECT_FALSE(fromList);
  EXPECT_EQ(list.size(), 3u);
}

// Without a list the lookup logs in once, fetches the post link once and resolves each name.
// "files/cccc.tmp" against .../entry/5 becomes .../entry/files/cccc.tmp.
TEST(PartAddresses, LookupResolvesMarkupThroughThePostPage) {
  FakeSource blog;
  blog.description = std::string("<value>X</value><br>") + kMarkup;
  blog.pages[blog.link] = kPage;
  List list;
  // Starts true so the test shows the lookup clears it.
  bool fromList = true;
  EXPECT_EQ(GetPartAddresses(blog, "5", list, fromList), "");
  EXPECT_FALSE(fromList);
  EXPECT_EQ(list, (List{"http://b.example/attach/aaaa.tmp", "http://b.example/f/bbbb.tmp",
                        "http://b.example/entry/files/cccc.tmp"}));
  EXPECT_EQ(blog.logins, 1);
  EXPECT_EQ(blog.fetched, List{blog.link});
}

// A GetPost fault is passed through unchanged and no page is read. A body with neither markup nor
// list gives the no-addresses text and an empty list. A page lacking one name gives the not-found
// text.
TEST(PartAddresses, LookupFailures) {
  List list;
  bool fromList = false;
  {
    FakeSource blog;
    blog.fault = "(4) no such post";
    EXPECT_EQ(GetPartAddresses(blog, "5", list, fromList), "(4) no such post");
    EXPECT_TRUE(blog.fetched.empty());
  }
  {
    FakeSource blog;
    blog.description = "<value>X</value> plain body";
    EXPECT_EQ(GetPartAddresses(blog, "5", list, fromList), "파일주소가 없습니다.");
    EXPECT_TRUE(list.empty());
  }
  {
    FakeSource blog;
    blog.description = kMarkup;
    blog.pages[blog.link] = R"(<img src="/attach/aaaa.tmp"><a href="files/cccc.tmp">)";
    EXPECT_EQ(GetPartAddresses(blog, "5", list, fromList), "파일주소를 찾을수 없습니다.");
  }
  {
    // a list naming a local file is ignored; the markup decides
    FakeSource blog;
    // The list names a local file, so ReadFileLinkList rejects it and the markup, resolved through
    // kPage, supplies all three entries.
    blog.description = std::string(kMarkup) + FileLinks({"file:///etc/passwd"});
    blog.pages[blog.link] = kPage;
    EXPECT_EQ(GetPartAddresses(blog, "5", list, fromList), "");
    EXPECT_FALSE(fromList);
    EXPECT_EQ(list.size(), 3u);
  }
}

}  // namespace
}  // namespace mirvanel
