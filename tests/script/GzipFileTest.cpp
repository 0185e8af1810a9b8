// gzip expansion ends only where the data says it ends: every member's
// deflate end and trailer are read, whatever length the file was cut to.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <random>
#include <vector>

#include "plugin/javascript/util/GzipFile.h"
#include "tests/script/Deflated.h"
#include "tests/support/TestSupport.h"

using namespace mirvanel;
using namespace std::string_literals;

namespace {

std::string Gzip(const std::string& data) { return test::Deflate(data, MAX_WBITS + 16); }

// Words picked at random: packs to about an eighth, unlike zeros.
std::string Words(std::size_t count, unsigned seed) {
  const char* const words[] = {"alpha ", "beta ", "gamma ", "delta ", "blog ", "file ", "가 "};
  std::mt19937 gen(seed);
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += words[gen() % std::size(words)];
  return text;
}

const std::string kZeros(64 * 1024, '\0');
const std::string kText = Words(6000, 1);

TEST(GzipFile, EveryCutOfAStreamIsAnError) {
  ASSERT_LT(Gzip(kZeros).size(), 100u);  // far less input than one output block of the reader
  const std::string first = Gzip(kText), second = Gzip(kZeros);
  struct Case {
    const char* what;
    std::string stream;
    std::size_t from;  // every length from here up to the whole, less one, is cut
  } cases[] = {
      {"64 KiB of zeros packed to under 100 bytes", second, 2},
      {"text packed to an eighth", first, 2},
      {"the second of two members", first + second, first.size() + 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    const std::string in = dir.file("in.gz"), out = dir.file("out");
    std::vector<std::size_t> passed;
    for (std::size_t n = c.from; n < c.stream.size(); ++n) {
      // New files rather than truncated ones, which the file system may
      // flush on close.
      std::filesystem::remove(in);
      std::filesystem::remove(out);
      test::WriteFile(in, c.stream.substr(0, n));
      if (GzipFile::Uncompress(in, out) != in + ": unexpected end of file") passed.push_back(n);
    }
    EXPECT_TRUE(passed.empty()) << "cut lengths taken as whole: " << ::testing::PrintToString(passed);
  }
}

TEST(GzipFile, WholeStreamsGiveTheirBytesDamagedOnesAnErrorAndStopEndsAny) {
  std::string badCrc = Gzip(kText) + Gzip(kZeros);
  badCrc[badCrc.size() - 8] ^= 1;
  std::string badSize = Gzip(kZeros);
  badSize[badSize.size() - 1] ^= 1;
  struct Case {
    const char* what;
    std::string file;
    std::string error;  // after the source's name and ": "
    std::string bytes;  // the target afterwards, when there is no error
  } cases[] = {
      {"one member", Gzip(kText), "", kText},
      {"two members", Gzip(kText) + Gzip(kZeros), "", kText + kZeros},
      {"an empty member first", Gzip("") + Gzip("x"), "", "x"},
      {"not gzip: taken as it is", "plain text", "", "plain text"},
      {"one byte of the magic: taken as it is", "\x1f", "", "\x1f"},
      {"an empty file", "", "", ""},
      {"the second member's check value is wrong", badCrc, "incorrect data check", ""},
      {"the length in the trailer is wrong", badSize, "incorrect length check", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    const std::string in = dir.file("in.gz"), out = dir.file("out");
    test::WriteFile(in, c.file);
    std::string error = GzipFile::Uncompress(in, out);
    if (c.error.empty()) {
      EXPECT_EQ(error, "");
      EXPECT_EQ(test::ReadFile(out), c.bytes);
    } else {
      EXPECT_EQ(error, in + ": " + c.error);
    }
    EXPECT_EQ(GzipFile::Uncompress(in, out, [] { return true; }), "중지 하였습니다.");
  }
}

}  // namespace
