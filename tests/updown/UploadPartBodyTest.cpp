/*
 * Checks UploadPartBody::Stream on its own. Stream reads a byte range of an open file, sends its
 * Base64 between a head and a tail through a send callback, and optionally reports each encoded
 * block to a second callback. The fixture writes pattern bytes to a temp file and keeps a
 * read-only descriptor, which its destructor closes. The tests cover exact lengths and content per
 * part, how blocks are grouped into writes, a file whose size changes, and the stopped and
 * send-failed results.
 */
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/PartPlan.h"
#include "engine/UploadPartBody.h"
#include "tests/support/TestSupport.h"
#include "tests/updown/UpdownTestUtil.h"

namespace mirvanel {
namespace {

using test::DecodeBase64;
using test::PatternBytes;

class PartBody : public ::testing::Test {
protected:
  void Make(std::int64_t size) {
    bytes_ = PatternBytes(size);
    test::WriteFile(dir_.file("f.bin"), bytes_);
    fd_ = open(dir_.file("f.bin").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd_, 0);
  }
  ~PartBody() override {
    if (fd_ >= 0) close(fd_);
  }
  test::TempDir dir_;
  std::string bytes_;
  int fd_ = -1;
};

TEST_F(PartBody, EveryPartStreamsItsBytesInTheAnnouncedLength) {
  const std::int64_t split = 20000;  // not a multiple of the 6000-byte block
  Make(2 * split + 2);
  for (std::int64_t start = 0; start < static_cast<std::int64_t>(bytes_.size()); start += split) {
    // For 2 * 20000 + 2 bytes this yields parts of 20000, 20000 and 2.
    const std::int64_t size = PartPlan::PartSize(static_cast<std::int64_t>(bytes_.size()), start, split);
    std::string wire;
    std::vector<std::string> blocks;
    std::int64_t raw = 0;
    const auto result = UploadPartBody::Stream(
        fd_, start, size, static_cast<std::int64_t>(bytes_.size()), "<head>", "<tail>",
        [&](const char* d, std::size_t n) {
          wire.append(d, n);
          return true;
        },
        [&](char* text, std::size_t length, std::size_t rawBytes) {
          blocks.emplace_back(text, length);
          raw += static_cast<std::int64_t>(rawBytes);
          return true;
        });
    ASSERT_EQ(result, UploadPartBody::Result::Sent);
    EXPECT_EQ(raw, size);
    // 12 is the 6-character head plus the 6-character tail.
    EXPECT_EQ(static_cast<std::int64_t>(wire.size()), 12 + PartPlan::Base64Length(size));
    ASSERT_EQ(wire.substr(0, 6), "<head>");
    ASSERT_EQ(wire.substr(wire.size() - 6), "<tail>");
    EXPECT_EQ(DecodeBase64(wire.substr(6, wire.size() - 12)), bytes_.substr(start, size)) << start;
    // Only the last block of a part may carry fill.
    for (std::size_t b = 0; b + 1 < blocks.size(); ++b) {
      // 8000 characters is the Base64 of one full 6000-byte block (6000 / 3 * 4), with no fill.
      EXPECT_EQ(blocks[b].size(), 8000u);
      EXPECT_EQ(blocks[b].find('='), std::string::npos);
    }
  }
}

// The connection gets whole runs of blocks per write, head and tail riding
// along, while the callback still sees each 6000-byte block in order.
TEST_F(PartBody, SeveralBlocksGoOutPerWrite) {
  // 100 full blocks plus a last block of 1 byte.
  const std::int64_t size = 100 * 6000 + 1;
  Make(size);
  std::vector<std::size_t> writes;
  std::string wire, seen;
  const auto result = UploadPartBody::Stream(
      fd_, 0, size, size, "<head>", "<tail>",
      [&](const char* d, std::size_t n) {
        writes.push_back(n);
        wire.append(d, n);
        return true;
      },
      [&](char* text, std::size_t length, std::size_t rawBytes) {
        // seen.size() / 8000 counts full blocks already seen: the first 100 carry 6000 raw bytes,
        // and the 101st carries 1.
        EXPECT_EQ(rawBytes, seen.size() / 8000 < 100 ? 6000u : 1u);
        seen.append(text, length);
        return true;
      });
  ASSERT_EQ(result, UploadPartBody::Result::Sent);
  EXPECT_EQ(wire, "<head>" + seen + "<tail>");
  EXPECT_EQ(DecodeBase64(seen), bytes_);
  // Length of one write that holds kBlocksPerWrite full encoded blocks.
  const std::size_t run = UploadPartBody::kBlocksPerWrite * 8000;
  ASSERT_GE(writes.size(), 2u);
  // 101 blocks grouped kBlocksPerWrite at a time, plus room for a last partial run carrying the
  // tail.
  EXPECT_LE(writes.size(), 101 / UploadPartBody::kBlocksPerWrite + 2);
  // The head rides with the first run; every middle write is exactly one run.
  EXPECT_EQ(writes[0], 6 + run);
  for (std::size_t i = 1; i + 1 < writes.size(); ++i) EXPECT_EQ(writes[i], run) << i;
}

TEST_F(PartBody, FileThatChangedSizeFailsThePart) {
  Make(30000);
  const auto send = [](const char*, std::size_t) { return true; };
  // Grown before the part.
  EXPECT_EQ(UploadPartBody::Stream(fd_, 0, 100, 29999, "", "", send, nullptr), UploadPartBody::Result::FileChanged);
  // Shrunk while the part is read: the read comes up short.
  int blocks = 0;
  const auto shrink = [&](char*, std::size_t, std::size_t) {
    if (++blocks == 1) {
      // After the first 6000-byte block the file is cut to 7000 bytes, so the second read returns
      // only 1000 bytes.
      EXPECT_EQ(truncate(dir_.file("f.bin").c_str(), 7000), 0);
    }
    return true;
  };
  EXPECT_EQ(UploadPartBody::Stream(fd_, 0, 30000, 30000, "", "", send, shrink), UploadPartBody::Result::FileChanged);
}

TEST_F(PartBody, StopAndSendFailureEndTheStream) {
  Make(13000);
  bool tailSent = false;
  const auto send = [&](const char* d, std::size_t n) {
    if (std::string(d, n) == "T") tailSent = true;
    return true;
  };
  int blocks = 0;
  // The block callback refuses on its second call, which ends the stream as Stopped before the
  // tail goes out.
  EXPECT_EQ(UploadPartBody::Stream(fd_, 0, 13000, 13000, "H", "T", send,
                                   [&](char*, std::size_t, std::size_t) { return ++blocks < 2; }),
            UploadPartBody::Result::Stopped);
  EXPECT_EQ(blocks, 2);
  EXPECT_FALSE(tailSent);
  // A send that fails on its first write, the head, gives SendFailed.
  EXPECT_EQ(UploadPartBody::Stream(fd_, 0, 13000, 13000, "H", "T", [](const char*, std::size_t) { return false; },
                                   nullptr),
            UploadPartBody::Result::SendFailed);
}

}  // namespace
}  // namespace mirvanel
