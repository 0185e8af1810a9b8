// The recent list, its menu captions and the name a seed is saved under.
#include <gtest/gtest.h>

#include "client/main/SeedRules.h"

namespace mirvanel {
namespace {

TEST(RecentSeeds, TwentyFiveSeedsLeaveTheNewestTwentyOneNewestFirst) {
  QStringList recent;
  for (int i = 1; i <= 25; ++i) AddRecentSeed(recent, QString("/seeds/s%1.mirvanel").arg(i));
  ASSERT_EQ(recent.size(), 21);
  EXPECT_EQ(recent.first(), "/seeds/s25.mirvanel");
  EXPECT_EQ(recent.last(), "/seeds/s5.mirvanel");
  for (int i = 0; i < 21; ++i) EXPECT_EQ(recent[i], QString("/seeds/s%1.mirvanel").arg(25 - i));
}

// Re-opening a listed seed must neither move it nor cost the full list its
// oldest entry.
TEST(RecentSeeds, AListedSeedInOtherLetterCaseAddsNothingAndMovesNothing) {
  QStringList recent;
  for (int i = 1; i <= 21; ++i) AddRecentSeed(recent, QString("/Seeds/S%1.mirvanel").arg(i));
  const QStringList before = recent;
  for (const char* again : {"/seeds/s21.mirvanel", "/SEEDS/S10.MIRVANEL", "/seeds/s1.mirvanel"})
    AddRecentSeed(recent, QString::fromUtf8(again));
  EXPECT_EQ(recent, before);
  AddRecentSeed(recent, "http://blog.example/새 알맹이.mirvanel");
  ASSERT_EQ(recent.size(), 21);
  EXPECT_EQ(recent.first(), "http://blog.example/새 알맹이.mirvanel");
  EXPECT_EQ(recent.last(), "/Seeds/S2.mirvanel");
}

TEST(RecentSeeds, CaptionsAreShortenedInTheMiddle) {
  const QString shortOne = "/home/kim/짧은.mirvanel";
  EXPECT_EQ(RecentSeedCaption(shortOne), shortOne);
  // 60 characters, Korean among them: 25 first, "...", 27 last.
  const QString longOne = QString("/home/kim/") + QString(40, QChar(0xC54C)) + "/a.mirvanel";
  ASSERT_EQ(longOne.size(), 61);
  EXPECT_EQ(RecentSeedCaption(longOne), longOne.left(25) + "..." + longOne.right(27));
}

TEST(SeedFileName, TheExtensionIsAlwaysMirvanel) {
  const struct {
    const char* chosen;
    const char* written;
  } cases[] = {
      {"a", "a.mirvanel"},
      {"a.txt", "a.mirvanel"},
      {"/tmp/a", "/tmp/a.mirvanel"},
      {"/tmp/a.txt", "/tmp/a.mirvanel"},
      {"/tmp/a.mirvanel", "/tmp/a.mirvanel"},
      {"/tmp/a.MIRVANEL", "/tmp/a.mirvanel"},
      {"/tmp/a.b.c", "/tmp/a.b.mirvanel"},
      {"/tmp/dir.d/a", "/tmp/dir.d/a.mirvanel"},  // a folder's dot is not the file's
      {"/tmp/.hidden", "/tmp/.hidden.mirvanel"},
      {"/tmp/알맹이 목록", "/tmp/알맹이 목록.mirvanel"},
  };
  for (const auto& c : cases) EXPECT_EQ(ForceSeedExtension(QString::fromUtf8(c.chosen)), QString::fromUtf8(c.written)) << c.chosen;
}

}  // namespace
}  // namespace mirvanel
