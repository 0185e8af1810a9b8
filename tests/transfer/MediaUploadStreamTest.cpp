/*
 * Checks MediaUploadStream. The stream opens a file, reports its size, and sends head, the file's
 * Base64 and tail through a send callback in 6000-byte chunks. Before sending each chunk it calls
 * a progress callback with the bytes read so far, and a true return stops the stream. BodyLength
 * predicts the total length. The tests cross chunk and padding boundaries and stop through
 * progress, a failed send and a file shrunk after Open. They also check that Open refuses a
 * missing file or a folder.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/Base64.h"
#include "engine/MediaUploadStream.h"
#include "tests/support/TestSupport.h"

namespace mirvanel {
namespace {

std::string Bytes(std::size_t n) {
  std::string s(n, '\0');
  // The i / 251 term keeps the pattern from repeating with a period of 256 bytes.
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return s;
}

std::string Whole(const std::string& bytes) { return Base64Encode(bytes); }

// Chunks of 6000 bytes join into the one Base64 text of the whole file, and
// the announced length is exactly what goes out.
TEST(MediaUploadStream, StreamsTheFileAsOneBase64Text) {
  test::TempDir dir;
  // The sizes straddle multiples of 3, for Base64 padding, and of 6000, for chunking.
  for (std::size_t size : {0, 1, 2, 3, 10, 5999, 6000, 6001, 12000, 18001}) {
    const std::string bytes = Bytes(size);
    test::WriteFile(dir.file("f"), bytes);
    MediaUploadStream s;
    ASSERT_TRUE(s.Open(dir.file("f")));
    EXPECT_EQ(s.Size(), static_cast<std::int64_t>(size));
    std::string body;
    std::vector<std::int64_t> progress;
    ASSERT_TRUE(s.Stream("HEAD", "TAIL",
                         [&](const char* d, std::size_t n) {
                           body.append(d, n);
                           return true;
                         },
                         [&](std::int64_t total, std::int64_t sent) {
                           EXPECT_EQ(total, static_cast<std::int64_t>(size));
                           progress.push_back(sent);
                           return false;
                         }));
    EXPECT_EQ(body, "HEAD" + Whole(bytes) + "TAIL") << size;
    EXPECT_EQ(static_cast<std::int64_t>(body.size()), s.BodyLength("HEAD", "TAIL")) << size;
    // One progress call per chunk, a rounded-up size / 6000: 18001 gives 4 and 0 gives none.
    EXPECT_EQ(progress.size(), (size + 5999) / 6000) << size;
    if (!progress.empty()) {
      EXPECT_EQ(progress.back(), static_cast<std::int64_t>(size));
    }
  }
  // 10 bytes make four 3-byte groups, the last one padded, so 16 characters.
  EXPECT_EQ(MediaUploadStream::Base64Length(10), 16);
}

TEST(MediaUploadStream, StopsOnCancelFailedSendOrAShrunkenFile) {
  test::TempDir dir;
  test::WriteFile(dir.file("f"), Bytes(20000));
  auto sink = [](std::string& out) {
    return [&out](const char* d, std::size_t n) {
      out.append(d, n);
      return true;
    };
  };
  {
    MediaUploadStream s;
    ASSERT_TRUE(s.Open(dir.file("f")));
    std::string body;
    EXPECT_FALSE(s.Stream("H", "T", sink(body), [](std::int64_t, std::int64_t sent) { return sent >= 12000; }));
    // The first 6000 bytes go out as 8000 Base64 characters after "H". At the second chunk,
    // progress reports 12000 and returns true, so that chunk is withheld.
    EXPECT_EQ(body.size(), 1u + 8000);  // the chunk that asked to stop is not sent
  }
  {
    MediaUploadStream s;
    ASSERT_TRUE(s.Open(dir.file("f")));
    int calls = 0;
    // The send callback fails on its second call, and the stream stops there and returns false.
    EXPECT_FALSE(s.Stream("H", "T", [&](const char*, std::size_t) { return ++calls < 2; }, nullptr));
    EXPECT_EQ(calls, 2);
  }
  {
    MediaUploadStream s;
    ASSERT_TRUE(s.Open(dir.file("f")));
    // Open recorded 20000 bytes, and the file now holds 7000, so the stream fails before the tail.
    test::WriteFile(dir.file("f"), Bytes(7000));  // cut while the upload waits
    std::string body;
    EXPECT_FALSE(s.Stream("H", "</tail>", sink(body), nullptr));
    EXPECT_EQ(body.find("</tail>"), std::string::npos);
  }
  MediaUploadStream missing;
  EXPECT_FALSE(missing.Open(dir.file("nothing")));
  // A folder cannot be opened either.
  EXPECT_FALSE(missing.Open(dir.path()));
}

}  // namespace
}  // namespace mirvanel
