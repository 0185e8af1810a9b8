// The names a preview is made of: temporary seed names, file kinds, the seed
// server's and the player page's addresses.
#include <gtest/gtest.h>

#include "client/browser/PreviewNames.h"

namespace mirvanel {
namespace {

TEST(TemporarySeedName, ShortensToFiftyBytesAndCarriesTheHash) {
  const std::string hangul = "가나다라마바사아자차카타파하가나다라마바사아자차카타파하";  // 28 chars, 84 bytes
  const struct {
    const char* postid;
    std::int64_t size;
    std::string name;
    std::string expected;
  } rows[] = {
      {"12", 345, "song.mp3", "12-345-song.mp3-0badc0de.mirvanel"},
      // 50 bytes exactly stay whole; 51 are shortened in the middle.
      {"1", 1, std::string(46, 'a'), "1-1-" + std::string(46, 'a') + "-0badc0de.mirvanel"},
      {"1", 1, std::string(47, 'a'), "1-1-" + std::string(18, 'a') + "..." + std::string(24, 'a') + "-0badc0de.mirvanel"},
      // Hangul (3 bytes each): shrinks until at most 50 bytes, whole characters kept.
      {"77", 9, hangul + ".wav", "77-9-가나다라...아자차카타파하.wav-0badc0de.mirvanel"},
      // Nothing in a name leaves the seed cache or splits a path.
      {"5/..", 2, "../../etc/passwd", "5..-2-....etcpasswd-0badc0de.mirvanel"},
      {"5", 2, "a\nb\tc:d.txt", "5-2-abcd.txt-0badc0de.mirvanel"},
  };
  for (const auto& r : rows) {
    const std::string name = TemporarySeedName(r.postid, r.size, r.name, "0badc0de");
    EXPECT_EQ(name, r.expected) << r.name;
    EXPECT_LE(name.size() - std::string("-0badc0de.mirvanel").size(), 50u) << r.name;
    EXPECT_EQ(name.find('/'), std::string::npos);
  }
}

TEST(StoredVersionHash, TellsStoredCopiesApart) {
  const std::string a = StoredVersionHash({"http://b/1", "http://b/2"});
  EXPECT_EQ(a.size(), 8u);
  EXPECT_EQ(a, StoredVersionHash({"http://b/1", "http://b/2"}));
  EXPECT_NE(a, StoredVersionHash({"http://b/1", "http://b/3"}));
  // Where the pieces split counts, not only their bytes.
  EXPECT_NE(StoredVersionHash({"ab", "c"}), StoredVersionHash({"a", "bc"}));
  // The same post id, size and name stored again is another seed file.
  EXPECT_NE(TemporarySeedName("9", 4, "x.mp3", StoredVersionHash({"1", "9", "45000", "2"})),
            TemporarySeedName("9", 4, "x.mp3", StoredVersionHash({"2", "9", "45001", "2"})));
}

TEST(FileKind, ByTheFirstListHoldingTheExtension) {
  const char* images = ".jpg;.gif;.bmp;.png";
  const char* music = ".mp3;.wma;.ogg;;.wav";  // an empty piece claims nothing
  const char* movies = ".wmv;.flv;.jpg";
  const struct {
    const char* name;
    int kind;
  } rows[] = {{"a.JPG", kKindImage}, {"b.Mp3", kKindMusic}, {"c.wav", kKindMusic}, {"d.flv", kKindMovie},
              {"e.txt", kKindOther}, {"noext", kKindOther}, {"dir.mp3/f", kKindOther}, {"g.tar.ogg", kKindMusic}};
  for (const auto& r : rows) EXPECT_EQ(FileKindOf(r.name, images, music, movies), r.kind) << r.name;
}

TEST(PreviewAddresses, SeedServerAndPlayerQuery) {
  EXPECT_EQ(SeedServerAddress(10024, "/home/u/my seed/1-2-a b.mirvanel"),
            "http://127.0.0.1:10024/?seed=%2Fhome%2Fu%2Fmy%20seed%2F1%2D2%2Da%20b%2Emirvanel");
  const std::string play = "http://127.0.0.1:1/?seed=x";
  const std::string enc = "http%3A%2F%2F127%2E0%2E0%2E1%3A1%2F%3Fseed%3Dx";
  EXPECT_EQ(PlayerPageQuery(kKindImage, play, "a b"), "type=image&playurl=" + enc + "&title=a%20b");
  EXPECT_EQ(PlayerPageQuery(kKindMusic, play, "곡"), "playurl=" + enc + "&title=%EA%B3%A1");
  EXPECT_EQ(PlayerPageQuery(kKindMovie, play, "m"), "type=movie&playurl=" + enc + "&title=m");
  EXPECT_EQ(PlayerPageQuery(kKindOther, play, "o&x=1"), "type=other&playurl=" + enc + "&title=o%26x%3D1");
}

}  // namespace
}  // namespace mirvanel
