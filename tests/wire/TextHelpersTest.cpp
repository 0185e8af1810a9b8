/*
 * Unit tests for the text helpers: URL encoding and decoding, query lookup, hex parsing, HTML
 * escaping, splitting, tag and header extraction, URL dissection, file-name cleaning, random
 * letters, character-aware shortening and size and duration formatting. Each test calls a helper
 * with an out-parameter and checks the exact text it writes. Several tests also check what is left
 * alone when input is absent or malformed. Most helpers overwrite their out-parameter on every
 * call, as the reused result strings show, while SplitString appends to its list.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "common/TextHelpers.h"

namespace mirvanel {
namespace {

// Only letters and digits pass through. A space becomes '+' when the second argument is true and
// %20 otherwise, while '-', '_', '.', '~' and high bytes are all percent-encoded with upper-case
// hex digits.
TEST(TextHelpers, UrlEncodeKeepsOnlyLettersAndDigits) {
  std::string r;
  URLEncode("a b-c", true, r);
  EXPECT_EQ(r, "a+b%2Dc");
  URLEncode("a b-c", false, r);
  EXPECT_EQ(r, "a%20b%2Dc");
  URLEncode("_.~\xed\x95\x9c", false, r);
  EXPECT_EQ(r, "%5F%2E%7E%ED%95%9C");
}

// A '%' not followed by two hex digits is copied literally, '+' decodes to a space, and lower-case
// hex digits decode too. The second check runs for every case, so no escape may ever produce a
// zero byte.
TEST(TextHelpers, UrlDecodeNeverMakesANulFromBadEscapes) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"%41%62+c", "Ab c"},
      {"a%zzb", "a%zzb"},  // not hex: kept, no NUL byte cutting a path
      {"end%", "end%"},    // too short: kept, nothing read past the end
      {"end%4", "end%4"},
      {"%ed%95%9c", "\xed\x95\x9c"},
      {"100%25", "100%"},
  };
  for (const Case& c : cases) {
    std::string r;
    URLDecode(c.in, r);
    EXPECT_EQ(r, c.out) << c.in;
    EXPECT_EQ(r.find('\0'), std::string::npos) << c.in;
  }
}

// A hit writes the text after '=' up to the next '&' or the end. A miss leaves "preset" in place,
// so a caller can preload a default, and a leading '?' does not hide the first name.
TEST(TextHelpers, ParamValueLeavesTheOutParameterWhenAbsent) {
  std::string v = "preset";
  GetParamValue("a=1&b=2", "b", v);
  EXPECT_EQ(v, "2");
  v = "preset";
  GetParamValue("a=1&b=2", "c", v);
  EXPECT_EQ(v, "preset");
  GetParamValue("?seed=x.mirvanel&n=1", "seed", v);
  EXPECT_EQ(v, "x.mirvanel");
  GetParamValue("xid=5", "id", v);  // a longer name ending in the name matches, as callers expect
  EXPECT_EQ(v, "5");
}

// A trailing 'H' is accepted, so "1fH" is 0x1f = 31. Any other non-hex character, as in "1G",
// makes the result 0, and so does an empty string.
TEST(TextHelpers, HexToInt64) {
  EXPECT_EQ(HexToInt64("1fH"), 31);
  EXPECT_EQ(HexToInt64("1G"), 0);
  EXPECT_EQ(HexToInt64(""), 0);
  EXPECT_EQ(HexToInt64("7fffffffffffffff"), INT64_MAX);
  EXPECT_EQ(HexToInt64("FFFFFFFFFFFFFFFF"), -1);  // wraps past 64 bits
}

// Each of & < > " ' ( ) + - % becomes an entity in a single pass. An existing entity such as
// "&lt;" therefore has its '&' escaped again rather than being kept.
TEST(TextHelpers, HtmlSpecialCharsEscapesEachCharacterOnce) {
  std::string r;
  HTMLSpecialChars("<a&b> \"''\" (1+2-3%)", r);
  EXPECT_EQ(r, "&lt;a&amp;b&gt; &quot;&#39;&#39;&quot; &#40;1&#43;2&#45;3&#37;&#41;");
  HTMLSpecialChars("&lt;", r);
  EXPECT_EQ(r, "&amp;lt;");
}

// SplitString appends rather than clearing, keeps the empty piece between two separators and drops
// the empty one after a final separator. SplitStringByText matches its separator without regard to
// case, so "AND" splits as well as "and".
TEST(TextHelpers, SplitKeepsEmptyPiecesButNotATrailingOne) {
  std::vector<std::string> list{"kept"};
  SplitString("a,,b,", list, ',');
  EXPECT_EQ(list, (std::vector<std::string>{"kept", "a", "", "b"}));
  list.clear();
  SplitStringByText("oneANDtwoandthree", list, "and");
  EXPECT_EQ(list, (std::vector<std::string>{"one", "two", "three"}));
}

// GetBetween matches both tags without regard to case and writes an empty string when the closing
// tag is absent. GetLocationHeader finds the name case-insensitively, trims the trailing space and
// needs a CR after the value; without one it yields empty.
TEST(TextHelpers, BetweenAndLocation) {
  std::string r = "x";
  GetBetween("<TITLE>Hello</title>", "<title>", "</TITLE>", r);
  EXPECT_EQ(r, "Hello");
  GetBetween("<title>Hello", "<title>", "</title>", r);
  EXPECT_EQ(r, "");
  GetLocationHeader("HTTP/1.0 302 Found\r\nLOCATION: http://Host/A \r\n\r\n", r);
  EXPECT_EQ(r, "http://Host/A");
  GetLocationHeader("Location: http://no-cr", r);
  EXPECT_EQ(r, "");
}

// Each row gives, for one URL: the lower-cased host; the scheme plus lower-cased host; the folder
// up to the last '/' anywhere in the text, with case kept; and the lower-cased base ending in '/'.
// With no path, the folder is just the scheme and its slashes. The last row shows the folder
// search running into the query while the base stops at the path.
TEST(TextHelpers, UrlParts) {
  struct Case {
    const char* url;
    const char* host;
    const char* root;
    const char* folder;
    const char* base;
  } cases[] = {
      {"http://Host/a/b.php?x=1", "host", "http://host", "http://Host/a/", "http://host/a/"},
      {"http://host", "host", "http://host", "http:/" "/", "http://host/"},
      {"https://host", "host", "https://host", "https:/" "/", "https://host/"},
      {"http://h/a/?q=/z", "h", "http://h", "http://h/a/?q=/", "http://h/a/"},
  };
  for (const Case& c : cases) {
    std::string host, root, folder, base;
    GetURLHost(c.url, host);
    GetURLRoot(c.url, root);
    GetURLFolder(c.url, folder);
    GetBaseURL(c.url, base);
    EXPECT_EQ(host, c.host) << c.url;
    EXPECT_EQ(root, c.root) << c.url;
    EXPECT_EQ(folder, c.folder) << c.url;
    EXPECT_EQ(base, c.base) << c.url;
  }
  // Input without a scheme, or without a slash, leaves the out-parameter as it was instead of
  // clearing it.
  std::string untouched = "keep";
  GetURLHost("no scheme", untouched);
  GetBaseURL("noslash", untouched);
  EXPECT_EQ(untouched, "keep");
  // Here the result is the text after the final '=', not the last path segment "b".
  GetLastURLPart("http://h/a/b?x=1&name=file.bin", untouched);
  EXPECT_EQ(untouched, "file.bin");
  // Only the host part is checked: hyphens and dots pass, while an underscore or an empty host
  // fails.
  EXPECT_TRUE(IsValidHostName("http://my-blog.example.com/x"));
  EXPECT_FALSE(IsValidHostName("http://bad_host/x"));
  EXPECT_FALSE(IsValidHostName("http:///x"));
  // The port and credentials are not part of the host.
  EXPECT_TRUE(IsValidHostName("http://127.0.0.1:8080/x"));
  // Credentials before '@' and a numeric port are set aside before the check, but a port
  // containing a non-digit makes the whole name invalid.
  EXPECT_TRUE(IsValidHostName("https://u:p@Blog.Example:443"));
  EXPECT_FALSE(IsValidHostName("http://blog.example:80x/"));
}

TEST(TextHelpers, RemoveInvalidFileChars) {
  std::string r;
  RemoveInvalidFileChars("a\\b/c:d*e?f\"g<h>i|j", r);
  EXPECT_EQ(r, "abcdefghij");
}

// Four threads fill separate strings at once. Across 8000 draws the smallest letter seen must be
// 'a' and the largest 'y', so 'z' never appears. A count of zero empties the out-parameter.
TEST(TextHelpers, RandomCharIsLowerCaseAToYFromManyThreads) {
  std::vector<std::string> results(4);
  std::vector<std::thread> threads;
  for (auto& out : results) threads.emplace_back([&out] { RandomChar(2000, out); });
  for (auto& t : threads) t.join();
  std::set<char> seen;
  for (const std::string& s : results) {
    EXPECT_EQ(s.size(), 2000u);
    seen.insert(s.begin(), s.end());
  }
  EXPECT_EQ(*seen.begin(), 'a');
  EXPECT_EQ(*seen.rbegin(), 'y');
  std::string none = "x";
  RandomChar(0, none);
  EXPECT_EQ(none, "");
}

// Lengths count UTF-8 characters, and each syllable here takes three bytes. TruncateWide adds
// "..." only when it cut something. ShortenMiddleWide with 10 keeps 5 characters in front and 7 at
// the back; with 6 it keeps 3 and 5.
TEST(TextHelpers, WideHelpersCountCharactersNotBytes) {
  std::string r;
  const std::string korean = "가나다라마바사아자차카타파하";  // 14 characters, 42 bytes
  TruncateWide(korean, 3, r);
  EXPECT_EQ(r, "가나다...");
  TruncateWide(korean, 14, r);
  EXPECT_EQ(r, korean);
  ShortenMiddleWide("abcdefghijklmnopqrst", 10, r);
  EXPECT_EQ(r, "abcde...nopqrst");
  ShortenMiddleWide(korean, 6, r);
  EXPECT_EQ(r, "가나다...차카타파하");
}

// Values up to and including 1024 of a unit stay in the smaller unit, so 1024 prints as "1024 b"
// and 1048576 as "1024 Kb". One decimal place is shown only when it is non-zero, so 2048 is "2
// Kb". 3250586 / 1048576 = 3.1000004 prints as "3.1 M", and negative sizes print as bytes.
TEST(TextHelpers, FormatFileSize) {
  struct Case {
    int64_t size;
    const char* text;
  } cases[] = {
      {1536, "1.5 Kb"},       {2048, "2 Kb"},
      {1024, "1024 b"},       {1048576, "1024 Kb"},
      {0, "0 b"},             {-5, "-5 b"},
      {1073741825, "1 G"},    {5368709120LL, "5 G"},
      {1610612736, "1.5 G"},  {3 * 1048576 + 104858, "3.1 M"},
      // A tie rounds up, as the mask does: 1.25 Kb, 2.25 Kb, 1.25 M.
      {1280, "1.3 Kb"},       {2304, "2.3 Kb"},
      {1310720, "1.3 M"},     {1126, "1.1 Kb"},
  };
  for (const Case& c : cases) {
    std::string r;
    FormatFileSize(c.size, r);
    EXPECT_EQ(r, c.text) << c.size;
  }
}

// A larger unit appears only past a whole one: 3600 seconds is "60분 0초" and 60 seconds is "60초".
// 3725 splits into 1 hour, 2 minutes and 5 seconds.
TEST(TextHelpers, FormatDuration) {
  struct Case {
    int seconds;
    const char* text;
  } cases[] = {{3725, "1시간 2분 5초"}, {125, "2분 5초"}, {45, "45초"}, {3600, "60분 0초"}, {60, "60초"}};
  for (const Case& c : cases) {
    std::string r;
    FormatDuration(c.seconds, r);
    EXPECT_EQ(r, c.text) << c.seconds;
  }
}

}  // namespace
}  // namespace mirvanel
