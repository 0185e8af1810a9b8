/*
 * Exercises the HTTP adapters against a running TestBlog through a real THTTPSend2 client. Parts
 * are stored directly in the blog's state under its lock. HttpPartSource must then hand each body
 * block to a callback together with the reply status, and report the reply's ok flag, status and
 * length across server errors, early closes and missing lengths. UploadPartRequest::Post takes a
 * prepared XML-RPC newMediaObject request and a file range, and streams that range to the blog. It
 * must refuse to send anything when the file's size differs from the size given.
 */
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "common/httpupload/THTTPSend2.h"
#include "engine/HttpPartSource.h"
#include "engine/Txmlrpc.h"
#include "engine/UploadPartRequest.h"
#include "tests/support/TestSupport.h"
#include "tests/updown/UpdownTestUtil.h"
#include "tools/testblog/TestBlog.h"

namespace mirvanel {
namespace {

using testblog::TestBlog;

class Adapters : public ::testing::Test {
protected:
  // Every test needs the blog listening before it runs.
  void SetUp() override { ASSERT_TRUE(blog_.Start()); }

  // A part stored directly on the blog; its address.
  std::string Store(const std::string& bytes) {
    // The lock is held while StoreMedia edits the blog state.
    auto lock = blog_.Lock();
    return blog_.StoreMedia(blog_.State(), "abcdefghij.tmp", bytes).url;
  }
  std::string NewMediaRequest() {
    Txmlrpc codec;
    codec.BeginRequest("metaWeblog.newMediaObject");
    codec.AddParam("1", kXmlString);
    codec.AddParam("user", kXmlString);
    codec.AddParam("password", kXmlString);
    // The bits member carries kBitsPlaceholder instead of data. Post is handed the file range
    // separately.
    codec.AddMember("bits", kBitsPlaceholder, kXmlBase64);
    codec.AddMember("name", "abcdefghij.tmp", kXmlString);
    codec.EndStruct();
    codec.EndRequest();
    return codec.Request();
  }

  TestBlog blog_;
  httpupload::THTTPSend2 client_;
  HttpPartSource source_{client_, nullptr};
  test::TempDir dir_;
};

struct Fetched {
  PartSource::Reply reply;
  std::string body;
  std::vector<int> statuses;  // the status each block was handed with
};

Fetched Fetch(HttpPartSource& source, const std::string& address) {
  Fetched f;
  // Records the status of every block. A non-200 block is refused, so an error page never reaches
  // body.
  f.reply = source.Get(address, [&](const PartSource::Reply& head, char* data, std::size_t length) {
    f.statuses.push_back(head.status);
    if (head.status != 200) return false;
    f.body.append(data, length);
    return true;
  });
  return f;
}

TEST_F(Adapters, PartBodiesReachTheCallerWithTheirStatus) {
  const std::string bytes = test::PatternBytes(200000);
  const std::string address = Store(bytes);

  Fetched plain = Fetch(source_, address);
  EXPECT_TRUE(plain.reply.ok);
  EXPECT_EQ(plain.reply.status, 200);
  EXPECT_EQ(plain.reply.contentLength, 200000);
  EXPECT_EQ(plain.body, bytes);

  // The next request fails with status 500. The body callback still sees that status first and
  // refuses it.
  blog_.FailNext(1, 500);
  Fetched failed = Fetch(source_, address);
  EXPECT_FALSE(failed.reply.ok);
  EXPECT_EQ(failed.reply.status, 500);
  EXPECT_TRUE(failed.body.empty());
  ASSERT_FALSE(failed.statuses.empty());
  EXPECT_EQ(failed.statuses[0], 500);

  // The server sends 1000 bytes and closes, so the reply is not ok and body is short.
  blog_.CutNextAfter(1000);  // headers and part of the body, then the close
  Fetched cut = Fetch(source_, address);
  EXPECT_FALSE(cut.reply.ok);
  EXPECT_LT(cut.body.size(), bytes.size());

  blog_.SetNoContentLength(true);
  // With no Content-Length the length is reported as -1, yet the whole body arrives and the reply
  // is ok.
  Fetched open = Fetch(source_, address);
  blog_.SetNoContentLength(false);
  EXPECT_TRUE(open.reply.ok);
  EXPECT_EQ(open.reply.contentLength, -1);
  EXPECT_EQ(open.body, bytes);

  EXPECT_EQ(source_.HeadLength(address), 200000);
  // HeadLength gives -1 for an address the blog does not hold.
  EXPECT_EQ(source_.HeadLength(blog_.Url("/attachment/999/none.tmp")), -1);
}

TEST_F(Adapters, PartUploadStreamsTheExactBytes) {
  // Three whole 6000-byte blocks plus a 2-byte tail.
  const std::string bytes = test::PatternBytes(3 * 6000 + 2);
  test::WriteFile(dir_.file("f.bin"), "xx" + bytes);
  const int fd = open(dir_.file("f.bin").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  std::int64_t raw = 0;
  // The part starts at offset 2, past the "xx" prefix. The last size argument equals the file's
  // real size of bytes.size() + 2.
  const auto outcome = UploadPartRequest::Post(client_, blog_.Url("/"), NewMediaRequest(), fd, 2,
                                               static_cast<std::int64_t>(bytes.size()), bytes.size() + 2,
                                               [&](char*, std::size_t, std::size_t n) {
                                                 // The counts handed to the callback sum to the raw
                                                 // part length.
                                                 raw += static_cast<std::int64_t>(n);
                                                 return true;
                                               });
  EXPECT_TRUE(outcome.sent);
  EXPECT_EQ(outcome.body, UploadPartBody::Result::Sent);
  EXPECT_EQ(raw, static_cast<std::int64_t>(bytes.size()));
  Txmlrpc codec;
  codec.ParseResponse(outcome.reply, Txmlrpc::kStructMode);
  ASSERT_FALSE(codec.Fault()) << outcome.reply;
  // Fetching the returned url must give back exactly the uploaded range.
  EXPECT_EQ(Fetch(source_, codec.GetValue("url")).body, bytes);

  // A file that is not the size it was: nothing reaches the blog.
  std::size_t before;
  blog_.WithState([&](testblog::BlogState& s) { before = s.media.size(); });
  // The file's size is given as bytes.size() + 5, which does not match the file, so Post sends
  // nothing and reports FileChanged. No callback is needed.
  const auto changed = UploadPartRequest::Post(client_, blog_.Url("/"), NewMediaRequest(), fd, 0, 10,
                                               bytes.size() + 5, nullptr);
  EXPECT_FALSE(changed.sent);
  EXPECT_EQ(changed.body, UploadPartBody::Result::FileChanged);
  blog_.WithState([&](testblog::BlogState& s) { EXPECT_EQ(s.media.size(), before); });
  close(fd);
}

}  // namespace
}  // namespace mirvanel
