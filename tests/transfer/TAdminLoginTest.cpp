/*
 * Tests TAdminLogin: how it encodes the login form, how it retries, and how long a success is
 * remembered. Run takes a time in milliseconds, the user, the password and a Steps of three
 * callables (a go-on check, a post returning an HTTP status, and a pause), each of which may be
 * null.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/TAdminLogin.h"

namespace mirvanel {
namespace {

// Reserved characters and every UTF-8 byte of a non-ASCII character are percent-encoded; save=on
// is always appended.
TEST(TAdminLogin, FormBodyEncodesUserAndPassword) {
  EXPECT_EQ(TAdminLogin::FormBody("me@blog", "a&b=c d%"),
            "loginid=me%40blog&password=a%26b%3Dc%20d%25&save=on");
  EXPECT_EQ(TAdminLogin::FormBody("한", ""), "loginid=%ED%95%9C&password=&save=on");
}

// Replays a scripted status per post, repeating the last one once the script runs out, or 500 if
// it is empty.
struct Server {
  std::vector<int> answers;
  int posts = 0;
  int pauses = 0;
  int Post() { return answers.empty() ? 500 : answers[std::min<std::size_t>(posts++, answers.size() - 1)]; }
};

// 200 and 302 succeed at once; any other status, including 0, pauses and tries again, at most
// twice. A pause follows each failed post, even the last, so {500, 500} gives two pauses. Only a
// success makes IsFresh true.
TEST(TAdminLogin, TriesTwiceAndRemembersOnlyAnAcceptedLogin) {
  struct Case {
    std::vector<int> answers;
    int posts;
    int pauses;
    bool fresh;
  } cases[] = {
      {{200}, 1, 0, true},
      {{302}, 1, 0, true},
      {{500, 302}, 2, 1, true},
      {{500, 500}, 2, 2, false},
      {{404, 200}, 2, 1, true},
      {{0, 0}, 2, 2, false},
  };
  for (const auto& c : cases) {
    Server s{c.answers};
    TAdminLogin login;
    TAdminLogin::Steps steps{nullptr, [&](const std::string&) { return s.Post(); }, [&] { ++s.pauses; }};
    EXPECT_EQ(login.Run(1000, "u", "p", steps), c.fresh);
    EXPECT_EQ(s.posts, c.posts);
    EXPECT_EQ(s.pauses, c.pauses);
    EXPECT_EQ(login.IsFresh(1001), c.fresh);
  }
}

// A success stays fresh for 180000 ms: at 179999 no post is sent, at exactly 180000 one is, and
// Forget ends the window early.
TEST(TAdminLogin, AFreshLoginIsNotRepeatedForThreeMinutes) {
  Server s{{200}};
  TAdminLogin login;
  TAdminLogin::Steps steps{nullptr, [&](const std::string&) { return s.Post(); }, nullptr};
  login.Run(1000, "u", "p", steps);
  login.Run(1000 + 179999, "u", "p", steps);
  EXPECT_EQ(s.posts, 1);
  login.Run(1000 + 180000, "u", "p", steps);
  EXPECT_EQ(s.posts, 2);
  login.Forget();
  login.Run(1000 + 180001, "u", "p", steps);
  EXPECT_EQ(s.posts, 3);
}

TEST(TAdminLogin, ACancelledCallerSendsNothing) {
  Server s{{200}};
  TAdminLogin login;
  // A go-on check answering false stops Run before any post.
  TAdminLogin::Steps steps{[] { return false; }, [&](const std::string&) { return s.Post(); }, nullptr};
  EXPECT_FALSE(login.Run(1000, "u", "p", steps));
  EXPECT_EQ(s.posts, 0);
}

}  // namespace
}  // namespace mirvanel
