// Upload and download jobs against the loopback test blog, end to end.
#include <sys/resource.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>

#include "common/Base64.h"
#include "common/FieldScrambler.h"
#include "common/httpupload/THTTPSend2.h"
#include "engine/PartDownload.h"
#include "engine/TPluginInfo.h"
#include "engine/TPluginList.h"
#include "engine/TSimpleConfig.h"
#include "engine/TransferTexts.h"
#include "engine/Tdownload.h"
#include "engine/Tseeddown.h"
#include "engine/Tupload.h"
#include "engine/Txmlrpc.h"
#include "engine/UploadJob.h"
#include "platform/MessageTarget.h"
#include "tests/support/TestSupport.h"
#include "tests/transfer/FakeClock.h"
#include "tests/transfer/TransferPluginStub.h"
#include "tests/updown/UpdownTestUtil.h"
#include "tools/testblog/TestBlog.h"

namespace mirvanel {
namespace {

using testblog::BlogState;
using testblog::HttpRequest;
using testblog::HttpResponse;
using testblog::TestBlog;

constexpr std::int64_t kSplit = 1048576;

std::int64_t FileLength(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

// What the transfer view saw: the record at each notice.
struct Seen {
  unsigned message;
  TtransrecData record;
  std::int64_t targetLength;  // of the download target at that moment
};

class EndToEnd : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(blog_.Start());
    blog_.WithState([](BlogState& s) { s.AddCategory("문서"); });
    settings_.c_upload_retrytime = 0;
    settings_.c_upload_fragretry = 3;
    settings_.c_throttleupload = 1000000;
    settings_.c_throttledownload = 1000000;
    target_ = std::make_shared<ThreadMessageTarget>([this](unsigned message, WParam job, LParam lParam) -> LResult {
      std::lock_guard lock(mutex_);
      if (message == 2034) return existAnswer_;
      if (message == 2044) {
        questions_.push_back(reinterpret_cast<const char*>(lParam));
        return yes_;
      }
      if (message == kMsgTransferLog) logs_.push_back(reinterpret_cast<const char*>(lParam));
      seen_.push_back({message, reinterpret_cast<Ttransbase*>(job)->Record().Snapshot(), FileLength(downloadTarget_)});
      if (onNotice_) onNotice_();
      return 0;
    });
  }
  void TearDown() override { target_->stop(); }

  TtransAccount Account() const { return {blog_.Url("/login"), "1", blog_.Url("/"), "user", "password"}; }

  // Uploads the files into category 1; the post ids of the files stored.
  std::vector<std::string> Upload(const std::vector<std::string>& paths, std::function<void(Tupload&)> setup = {}) {
    Tupload job(Account(), 1);
    job.SetSettings(&settings_);
    job.SetTarget(target_);
    job.SetPaths(paths);
    job.SetCategory("1", "문서");
    if (setup) setup(job);
    uploading_ = &job;
    job.Start();
    job.Join();
    uploading_ = nullptr;
    std::lock_guard cancelled(cancelling_);  // a cancel from the blog's thread has returned
    std::vector<std::string> ids;
    std::lock_guard lock(mutex_);
    for (const auto& s : seen_)
      if (s.message == kMsgUploadDone && !s.record.error && !s.record.postId.empty()) ids.push_back(s.record.postId);
    return ids;
  }

  void Download(const std::string& postid, const std::string& name, std::int64_t size,
                std::function<void(Tdownload&)> setup = {}) {
    Tdownload job(Account());
    Tfilerec file;
    file.filename = name;
    file.size = size;
    file.postid = postid;
    job.AddFile(file);
    Run(job, name, setup);
  }

  // The same file fetched as a seed lists it: straight from its parts.
  void SeedDownload(const std::vector<std::string>& parts, const std::string& name, std::int64_t size) {
    Tseeddown job;
    job.AddSeedFile({name, size, static_cast<std::int32_t>(parts.size()), 0, parts});
    Run(job, name, {});
  }

  // Runs a download job (a seed download is one too) of one file into the test folder.
  void Run(Tdownload& job, const std::string& name, const std::function<void(Tdownload&)>& setup) {
    job.SetSettings(&settings_);
    job.SetTarget(target_);
    job.SetTargetFolder(dir_.path());
    downloadTarget_ = dir_.file(name);
    if (setup) setup(job);
    downloading_ = &job;
    job.Start();
    job.Join();
    downloading_ = nullptr;
    errorCount_ = job.ErrorCount();
    std::lock_guard cancelled(cancelling_);  // a cancel from the blog's thread has returned
  }

  // The addresses of every media object, in the order they were stored.
  std::vector<std::string> MediaUrls() {
    std::vector<std::string> urls;
    blog_.WithState([&](BlogState& s) {
      for (const auto& [id, m] : s.media) urls.push_back(m.url);
    });
    return urls;
  }

  std::vector<Seen> SeenOf(unsigned message) {
    std::lock_guard lock(mutex_);
    std::vector<Seen> out;
    for (const auto& s : seen_)
      if (s.message == message) out.push_back(s);
    return out;
  }
  void ClearSeen() {
    std::lock_guard lock(mutex_);
    seen_.clear();
  }

  // Serves media object id itself, after running before().
  void WrapMedia(int id, std::function<void()> before) {
    blog_.RegisterHandler("*", "/attachment/" + std::to_string(id) + "/",
                          [id, before](TestBlog& blog, const HttpRequest&, HttpResponse& response) {
                            if (before) before();
                            auto lock = blog.Lock();
                            const auto& m = blog.State().media.at(id);
                            response.bodyFile = m.file;
                            response.fileLength = m.size;
                          });
  }
  int AttachmentGets() {
    int n = 0;
    for (const auto& entry : blog_.Log())
      if (entry.method == "GET" && entry.target.rfind("/attachment/", 0) == 0) ++n;
    return n;
  }

  TestBlog blog_;
  TSimpleConfig settings_;
  test::TempDir dir_;
  std::shared_ptr<ThreadMessageTarget> target_;
  std::mutex mutex_;
  std::vector<Seen> seen_;
  std::vector<std::string> questions_;
  std::vector<std::string> logs_;  // 2027
  std::function<void()> onNotice_;
  LResult existAnswer_ = 0;
  LResult yes_ = 1;
  std::string downloadTarget_;
  std::atomic<Tupload*> uploading_{nullptr};
  std::atomic<Tdownload*> downloading_{nullptr};
  int errorCount_ = 0;
  std::mutex cancelling_;  // held by a cancel from the blog's thread
};

// The index posts as the blog lists them: title and unscrambled header.
std::vector<std::pair<std::string, std::string>> RecentPosts(const TestBlog& blog) {
  Txmlrpc codec;
  codec.BeginRequest("metaWeblog.getRecentPosts");
  codec.AddParam("1", kXmlString);
  codec.AddParam("user", kXmlString);
  codec.AddParam("password", kXmlString);
  codec.AddParam("100", kXmlInt);
  codec.EndRequest();
  httpupload::THTTPSend2 http;
  http.Document = codec.Request();
  http.MimeType = "text/xml";
  http.HTTPMethod("POST", blog.Url("/"));
  codec.ParseResponse(http.Document, Txmlrpc::kStructMode);
  std::vector<std::pair<std::string, std::string>> posts;
  for (const auto& group : codec.Groups()) {
    std::string title, header;
    for (const auto& item : group) {
      if (item.name == "title") title = item.value;
      if (item.name == "description") {
        const auto a = item.value.find("<value>"), b = item.value.find("</value>");
        if (a != std::string::npos && b != std::string::npos)
          header = DecryptStr(item.value.substr(a + 7, b - a - 7), kScrambleKey);
      }
    }
    posts.emplace_back(title, header);
  }
  return posts;
}

TEST_F(EndToEnd, OneSplitAndOneSplitPlusOneByteRoundTrip) {
  const std::int64_t sizes[] = {kSplit, kSplit + 1};
  std::vector<std::string> paths;
  for (const auto size : sizes) {
    paths.push_back(dir_.file("up" + std::to_string(size) + ".bin"));
    test::WriteFile(paths.back(), test::PatternBytes(size, static_cast<unsigned>(size)));
  }
  const auto ids = Upload(paths);
  ASSERT_EQ(ids.size(), 2u);
  const auto posts = RecentPosts(blog_);
  ASSERT_EQ(posts.size(), 2u);  // newest first
  EXPECT_EQ(posts[1], std::make_pair(std::string("up1048576.bin"), std::string("[::FILES::] 1048576-1-up1048576.bin")));
  EXPECT_EQ(posts[0], std::make_pair(std::string("up1048577.bin"), std::string("[::FILES::] 1048577-2-up1048577.bin")));
  blog_.WithState([&](BlogState& s) {
    for (const auto& id : ids) EXPECT_EQ(s.FindPost(id)->categories, std::vector<std::string>{"문서"});
    EXPECT_EQ(s.media.size(), 3u);
  });
  for (std::size_t i = 0; i < 2; ++i) {
    Download(ids[i], "down" + std::to_string(i) + ".bin", sizes[i]);
    EXPECT_EQ(test::ReadFile(dir_.file("down" + std::to_string(i) + ".bin")), test::ReadFile(paths[i]));
  }
  for (const auto& s : SeenOf(kMsgDownloadItem)) EXPECT_FALSE(s.record.error) << s.record.errorText;
}

TEST_F(EndToEnd, UploadPartFailingTwiceThenSucceeding) {
  int calls = 0;
  blog_.RegisterMethod("metaWeblog.newMediaObject", [&calls](TestBlog& blog, BlogState& s,
                                                             const std::vector<testblog::XmlRpcValue>& p) {
    if (++calls == 2 || calls == 3) throw testblog::XmlRpcFault{503, "busy"};
    const auto& bits = *p[3].Member("bits");
    return testblog::XmlRpcValue::Obj().Set("url", testblog::XmlRpcValue::Str(blog.StoreMedia(s, "p.tmp", bits.text).url));
  });
  const std::string path = dir_.file("f.bin");
  test::WriteFile(path, test::PatternBytes(2 * kSplit + 10));
  const auto ids = Upload({path});
  ASSERT_EQ(ids.size(), 1u);
  const auto notices = SeenOf(kMsgUploadDone);
  ASSERT_EQ(notices.size(), 3u);
  EXPECT_EQ(notices[0].record.errorText, RetryText(kTransferErrorLead, kSplit, 0, 1));
  EXPECT_EQ(notices[1].record.errorText, RetryText(kTransferErrorLead, kSplit, 0, 2));
  EXPECT_FALSE(notices[2].record.error);
  EXPECT_EQ(notices[2].record.partNumber, 3);
  Download(ids[0], "back.bin", 2 * kSplit + 10);
  EXPECT_EQ(test::ReadFile(dir_.file("back.bin")), test::ReadFile(path));
}

TEST_F(EndToEnd, DownloadRetriesFailedAndCutRepliesWithoutLeavingBytes) {
  const std::string path = dir_.file("f.bin");
  test::WriteFile(path, test::PatternBytes(3 * kSplit));
  const auto ids = Upload({path});
  ASSERT_EQ(ids.size(), 1u);
  struct Case {
    const char* what;
    std::function<void()> arm;  // run when part 1 is fetched: spoils what follows
    std::size_t retries;
  };
  const Case cases[] = {
      {"two error pages", [this] { blog_.FailNext(2, 500); }, 2},
      {"a 200 reply cut short", [this] { blog_.CutNextAfter(kSplit / 2); }, 1},
  };
  for (const auto& c : cases) {
    ClearSeen();
    WrapMedia(1, c.arm);
    Download(ids[0], "back.bin", 3 * kSplit);
    EXPECT_EQ(test::ReadFile(dir_.file("back.bin")), test::ReadFile(path)) << c.what;
    const auto notices = SeenOf(kMsgDownloadItem);
    ASSERT_EQ(notices.size(), c.retries + 1) << c.what;
    for (std::size_t i = 0; i < c.retries; ++i) {
      EXPECT_EQ(notices[i].record.errorText, RetryText(kTransferErrorLead, kSplit, 0, static_cast<int>(i + 1)));
      EXPECT_EQ(notices[i].targetLength, kSplit) << c.what;  // nothing of the failed try stays
    }
    EXPECT_FALSE(notices.back().record.error) << notices.back().record.errorText;
  }
}

// Without Content-Length a body cut by a closed connection looks whole to the
// client; only the part's own length tells. Nothing shifted may stay, and a
// resume afterwards ends with the file as stored.
TEST_F(EndToEnd, APartCutWithoutALengthIsNotWhole) {
  const std::string path = dir_.file("f.bin");
  test::WriteFile(path, test::PatternBytes(3 * kSplit - 5));
  const auto ids = Upload({path});
  ASSERT_EQ(ids.size(), 1u);
  blog_.SetNoContentLength(true);
  std::atomic<bool> cut{true};
  // Serving the first part arms the cut of the next three answers: every try of the second.
  WrapMedia(1, [this, &cut] {
    if (cut) blog_.CutNextAfter(kSplit / 2, 3);
  });
  ClearSeen();
  Download(ids[0], "back.bin", 3 * kSplit - 5);
  const auto notices = SeenOf(kMsgDownloadItem);
  ASSERT_FALSE(notices.empty());
  EXPECT_TRUE(notices.back().record.error);
  EXPECT_EQ(notices.back().record.errorText, GaveUpText(3));
  EXPECT_TRUE(test::ReadFile(dir_.file("back.bin")) == test::ReadFile(path).substr(0, kSplit));

  cut = false;
  existAnswer_ = 3;
  ClearSeen();
  Download(ids[0], "back.bin", 3 * kSplit - 5);
  EXPECT_TRUE(test::ReadFile(dir_.file("back.bin")) == test::ReadFile(path));
  EXPECT_FALSE(SeenOf(kMsgDownloadItem).back().record.error);
}

// A stored file and the same file in a seed are fetched by one flow: every
// case ends the same way, with the same text, whichever job runs it.
TEST_F(EndToEnd, StoredFileAndSeedDownloadsEndAlike) {
  const std::int64_t size = 2 * kSplit + 100;
  const std::string path = dir_.file("f.bin");
  test::WriteFile(path, test::PatternBytes(size));
  const std::string bytes = test::ReadFile(path);
  const auto ids = Upload({path});
  ASSERT_EQ(ids.size(), 1u);
  const std::vector<std::string> parts = MediaUrls();
  ASSERT_EQ(parts.size(), 3u);

  struct Outcome {
    bool error;
    std::string text;
    int errors;
    std::size_t notices;
    bool whole;  // the target holds the stored bytes
    bool operator==(const Outcome&) const = default;
  };
  struct Case {
    const char* what;
    std::string name;
    std::int64_t size;
    std::function<void()> arrange;  // before the job starts
    std::function<void()> undo;
    Outcome expected;
  };
  auto fsizeLimit = [](rlim_t bytes) {
    struct rlimit limit {};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  };
  std::signal(SIGXFSZ, SIG_IGN);
  const Case cases[] = {
      {"whole", "a.bin", size, {}, {}, {false, "", 0, 1, true}},
      {"stored size wrong", "a.bin", size + 1, {}, {},
       {true, "받은 파일의 크기(" + FormatThousands(size) + ")가 저장된 크기(" + FormatThousands(size + 1) + ")와 다릅니다.",
        1, 1, false}},
      {"bad name", "..", size, {}, {}, {true, kBadFileName, 1, 1, false}},
      // A write error (here: over the file size limit) ends the file at once, untried again.
      {"write error", "a.bin", size, [&] { fsizeLimit(kSplit + kSplit / 2); }, [&] { fsizeLimit(RLIM_INFINITY); },
       {true, dir_.file("a.bin") + " 파일에 쓸 수 없습니다. (" + std::strerror(EFBIG) + ")", 1, 1, false}},
      // Cancelled while the second part is asked for: reported as cancelled, no failure counted.
      {"cancel", "a.bin", size,
       [&] {
         WrapMedia(2, [this] {
           // A hard cancel ends the job at once: the job stays until this call returns.
           std::lock_guard cancelling(cancelling_);
           if (Tdownload* job = downloading_.load()) job->Cancel(false);
         });
       },
       [&] { WrapMedia(2, {}); }, {true, kDownloadCancelled, 0, 1, false}},
      // Two whole parts and a bit on disk: only the last part is fetched again.
      {"resume", "a.bin", size,
       [&] {
         test::WriteFile(dir_.file("a.bin"), bytes.substr(0, 2 * kSplit) + "xyz");
         existAnswer_ = 3;
       },
       [&] { existAnswer_ = 0; }, {false, "", 0, 1, true}},
  };
  for (const Case& c : cases) {
    for (bool seed : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (seed ? " (seed)" : " (stored file)"));
      std::filesystem::remove(dir_.file("a.bin"));
      ClearSeen();
      if (c.arrange) c.arrange();
      if (seed)
        SeedDownload(parts, c.name, c.size);
      else
        Download(ids[0], c.name, c.size);
      if (c.undo) c.undo();
      const auto notices = SeenOf(kMsgDownloadItem);
      ASSERT_FALSE(notices.empty());
      const Outcome got{notices.back().record.error, notices.back().record.errorText, errorCount_, notices.size(),
                        test::ReadFile(dir_.file("a.bin")) == bytes};
      EXPECT_EQ(got.error, c.expected.error);
      EXPECT_EQ(got.text, c.expected.text);
      EXPECT_EQ(got.errors, c.expected.errors);
      EXPECT_EQ(got.notices, c.expected.notices);
      EXPECT_EQ(got.whole, c.expected.whole);
    }
  }
}

TEST_F(EndToEnd, ExistingTargetActions) {
  const std::string path = dir_.file("f.bin");
  const std::string bytes = test::PatternBytes(kSplit + 3);
  test::WriteFile(path, bytes);
  const auto ids = Upload({path});
  ASSERT_EQ(ids.size(), 1u);
  struct Case {
    LResult answer;
    bool noAlert;
    const char* result;  // file that holds the download
    bool oldKept;
    std::size_t notices;
  };
  const Case cases[] = {
      {0, false, "a.bin", false, 1}, {1, false, "a[1].bin", true, 1}, {2, false, "", true, 0},
      {3, false, "a.bin", false, 1}, {2, true, "", true, 0},          {1, true, "a[1].bin", true, 1},
  };
  for (const auto& c : cases) {
    std::filesystem::remove(dir_.file("a[1].bin"));
    test::WriteFile(dir_.file("a.bin"), "old");
    ClearSeen();
    existAnswer_ = c.noAlert ? 0 : c.answer;
    settings_.c_download_existnoalert = c.noAlert;
    settings_.c_download_existmethod = static_cast<std::int32_t>(c.answer);
    Download(ids[0], "a.bin", kSplit + 3);
    if (*c.result) {
      EXPECT_EQ(test::ReadFile(dir_.file(c.result)), bytes) << c.answer;
    }
    EXPECT_EQ(test::ReadFile(dir_.file("a.bin")) == "old", c.oldKept) << c.answer;
    EXPECT_EQ(SeenOf(kMsgDownloadItem).size(), c.notices) << c.answer;
  }
}

TEST_F(EndToEnd, ResumeFromTwoAndAHalfParts) {
  const std::string path = dir_.file("f.bin");
  const std::string bytes = test::PatternBytes(4 * kSplit - 7);
  test::WriteFile(path, bytes);
  const auto ids = Upload({path});
  ASSERT_EQ(ids.size(), 1u);
  test::WriteFile(dir_.file("r.bin"), bytes.substr(0, 2 * kSplit) + std::string(kSplit / 2, 'x'));
  existAnswer_ = 3;
  const int before = AttachmentGets();
  Download(ids[0], "r.bin", 4 * kSplit - 7);
  EXPECT_EQ(test::ReadFile(dir_.file("r.bin")), bytes);
  EXPECT_EQ(AttachmentGets() - before, 2);  // parts 3 and 4 only
}

// The storage post, as the account keeps it; its id.
std::string AddPlace(TestBlog& blog, const std::string& body) {
  std::string id;
  blog.WithState([&](BlogState& s) {
    testblog::Post post;
    post.id = std::to_string(s.nextPostId++);
    post.blogId = "1";
    post.title = "[::PLACE::] 미르바넬에서 사용하는 저장소 입니다.";
    post.description = body;
    s.posts[std::stoll(post.id)] = post;
    id = post.id;
  });
  return id;
}

TEST_F(EndToEnd, UploadMarkOnTheStoragePost) {
  const std::string path = dir_.file("f.bin");
  test::WriteFile(path, test::PatternBytes(1000));
  const std::string place = AddPlace(blog_, "<created>2026-12-01 10:00:00</created>");
  std::string markDuringUpload;
  blog_.RegisterMethod("metaWeblog.newMediaObject", [&](TestBlog& blog, BlogState& s,
                                                        const std::vector<testblog::XmlRpcValue>& p) {
    markDuringUpload = s.FindPost(place)->description;
    return testblog::XmlRpcValue::Obj().Set(
        "url", testblog::XmlRpcValue::Str(blog.StoreMedia(s, "p.tmp", p[3].Member("bits")->text).url));
  });
  ASSERT_EQ(Upload({path}, [&](Tupload& job) { job.SetPlacePostId(place); }).size(), 1u);
  EXPECT_TRUE(questions_.empty());
  EXPECT_NE(markDuringUpload.find("<created>2026-12-01 10:00:00</created><lastupload>시작시간:"), std::string::npos)
      << markDuringUpload;
  EXPECT_NE(markDuringUpload.find(", 총파일갯수:1, 총파일크기:1000 b</lastupload>"), std::string::npos);
  blog_.WithState([&](BlogState& s) {
    EXPECT_EQ(s.FindPost(place)->description, "<created>2026-12-01 10:00:00</created><lastupload></lastupload>");
  });

  // A mark another upload left: asked, refused, nothing sent, the mark stays.
  const std::string stale = "<created>x</created><lastupload>시작시간:2026-12-12 09:00:00</lastupload>";
  blog_.WithState([&](BlogState& s) { s.FindPost(place)->description = stale; });
  ClearSeen();
  yes_ = 0;
  settings_.c_transautodelete = false;
  std::size_t media = 0;
  blog_.WithState([&](BlogState& s) { media = s.media.size(); });
  EXPECT_TRUE(Upload({path}, [&](Tupload& job) { job.SetPlacePostId(place); }).empty());
  ASSERT_EQ(questions_.size(), 1u);
  EXPECT_NE(questions_[0].find("최종 업로드 정보 - 시작시간:2026-12-12 09:00:00"), std::string::npos);
  const auto notices = SeenOf(kMsgUploadDone);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].record.errorText, kMarkRefused);
  blog_.WithState([&](BlogState& s) {
    EXPECT_EQ(s.FindPost(place)->description, stale);
    EXPECT_EQ(s.media.size(), media);
  });
}

// The row of a stored file names its index post: an answer that is no post id
// fails the file (so no row is made) instead of naming post "0".
TEST_F(EndToEnd, AnIndexPostAnswerWithoutAnIdFailsTheFile) {
  const std::string path = dir_.file("f.bin");
  test::WriteFile(path, test::PatternBytes(10));
  const struct {
    const char* what;
    testblog::XmlRpcValue answer;
    bool stored;
  } cases[] = {
      {"false", testblog::XmlRpcValue::Bool(false), false},
      {"an empty text", testblog::XmlRpcValue::Str(""), false},
      {"a struct", testblog::XmlRpcValue::Obj().Set("postid", testblog::XmlRpcValue::Str("7")), false},
      {"a number", testblog::XmlRpcValue::Int(7), true},
      {"a text", testblog::XmlRpcValue::Str("7"), true},
  };
  blog_.RegisterMethod("mt.setPostCategories", [](TestBlog&, BlogState&, const std::vector<testblog::XmlRpcValue>&) {
    return testblog::XmlRpcValue::Bool(true);
  });
  for (const auto& c : cases) {
    ClearSeen();
    blog_.RegisterMethod("metaWeblog.newPost", [&c](TestBlog&, BlogState&, const std::vector<testblog::XmlRpcValue>&) {
      return c.answer;
    });
    EXPECT_EQ(Upload({path}).size(), c.stored ? 1u : 0u) << c.what;
    const auto notices = SeenOf(kMsgUploadDone);
    ASSERT_EQ(notices.size(), 1u) << c.what;
    EXPECT_EQ(notices[0].record.error, !c.stored) << c.what;
    EXPECT_EQ(notices[0].record.errorText, c.stored ? "" : kNoPostId) << c.what;
    EXPECT_EQ(notices[0].record.postId, c.stored ? "7" : "") << c.what;
  }
}

// The transfer view cancels hard: the mark this job wrote must go all the same.
TEST_F(EndToEnd, ACancelledUploadLeavesNoMark) {
  const std::string path = dir_.file("f.bin");
  test::WriteFile(path, test::PatternBytes(3 * kSplit));
  for (bool soft : {false, true}) {
    SCOPED_TRACE(soft ? "soft" : "hard");
    const std::string place = AddPlace(blog_, "<created>2026-12-01 10:00:00</created>");
    std::string markDuringUpload;
    int stored = 0;
    blog_.RegisterMethod("metaWeblog.newMediaObject", [&](TestBlog& blog, BlogState& s,
                                                          const std::vector<testblog::XmlRpcValue>& p) {
      markDuringUpload = s.FindPost(place)->description;
      // A hard cancel ends the job at once: the job stays until this call returns.
      std::lock_guard cancelling(cancelling_);
      if (++stored == 1 && uploading_.load()) uploading_.load()->Cancel(soft);
      return testblog::XmlRpcValue::Obj().Set(
          "url", testblog::XmlRpcValue::Str(blog.StoreMedia(s, "p.tmp", p[3].Member("bits")->text).url));
    });
    EXPECT_TRUE(Upload({path}, [&](Tupload& job) { job.SetPlacePostId(place); }).empty());
    EXPECT_EQ(stored, 1);
    EXPECT_NE(markDuringUpload.find("<lastupload>시작시간:"), std::string::npos);
    blog_.WithState([&](BlogState& s) {
      EXPECT_EQ(s.FindPost(place)->description, "<created>2026-12-01 10:00:00</created><lastupload></lastupload>");
    });
  }
}

// The index post and its parts exist: the file is stored whatever the blog
// answers about its folder, and the answer is a log line under the row.
TEST_F(EndToEnd, CategoryRefusedStillStoresTheFile) {
  const std::string path = dir_.file("f.bin");
  test::WriteFile(path, test::PatternBytes(10));
  const struct {
    const char* what;
    std::function<testblog::XmlRpcValue()> answer;
    const char* log;
  } cases[] = {
      {"fault", []() -> testblog::XmlRpcValue { throw testblog::XmlRpcFault{404, "no such category"}; },
       "(404) no such category"},
      {"false", [] { return testblog::XmlRpcValue::Bool(false); }, "블로그가 요청을 받아들이지 않았습니다."},
  };
  for (const auto& c : cases) {
    ClearSeen();
    logs_.clear();
    blog_.RegisterMethod("mt.setPostCategories",
                         [&c](TestBlog&, BlogState&, const std::vector<testblog::XmlRpcValue>&) { return c.answer(); });
    EXPECT_EQ(Upload({path}).size(), 1u) << c.what;
    const auto notices = SeenOf(kMsgUploadDone);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_FALSE(notices[0].record.error) << c.what;
    EXPECT_FALSE(notices[0].record.postId.empty());
    EXPECT_EQ(logs_, std::vector<std::string>{std::string(kCategoryNotSet) + " " + c.log}) << c.what;
  }
}

TEST_F(EndToEnd, CancelBetweenParts) {
  const std::string path = dir_.file("f.bin");
  test::WriteFile(path, test::PatternBytes(3 * kSplit));
  // Upload: cancelled once the first part is stored.
  int stored = 0;
  blog_.RegisterMethod("metaWeblog.newMediaObject", [&](TestBlog& blog, BlogState& s,
                                                        const std::vector<testblog::XmlRpcValue>& p) {
    if (++stored == 1 && uploading_.load()) uploading_.load()->Cancel(true);
    return testblog::XmlRpcValue::Obj().Set(
        "url", testblog::XmlRpcValue::Str(blog.StoreMedia(s, "p.tmp", p[3].Member("bits")->text).url));
  });
  EXPECT_TRUE(Upload({path}).empty());
  EXPECT_EQ(stored, 1);
  blog_.WithState([](BlogState& s) { EXPECT_TRUE(s.posts.empty()); });

  // Download: cancelled when the second part is asked for; nothing of it is written.
  blog_.RegisterMethod("metaWeblog.newMediaObject", [](TestBlog& blog, BlogState& s,
                                                       const std::vector<testblog::XmlRpcValue>& p) {
    return testblog::XmlRpcValue::Obj().Set(
        "url", testblog::XmlRpcValue::Str(blog.StoreMedia(s, "p.tmp", p[3].Member("bits")->text).url));
  });
  ClearSeen();
  const auto ids = Upload({path});
  ASSERT_EQ(ids.size(), 1u);
  WrapMedia(3, [this] {
    if (downloading_.load()) downloading_.load()->Cancel(true);
  });
  Download(ids[0], "c.bin", 3 * kSplit);
  const auto notices = SeenOf(kMsgDownloadItem);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0].record.errorText, kDownloadCancelled);
  EXPECT_EQ(FileLength(dir_.file("c.bin")), kSplit);
}

// A transfer plug-in that keeps every upload block it is shown; it may exempt
// one of them from the rate limit, and moves the job's clock on when it sees
// that block so that the throttle looks at the window there.
class BlockWatcher final : public test::TransferPluginStub {
public:
  BlockWatcher(int skipBlock, bool skip, std::shared_ptr<test::FakeClock> clock)
      : TransferPluginStub("watcher"), skipBlock_(skipBlock), skip_(skip), clock_(std::move(clock)) {}
  std::int32_t OnUploadData(std::uint8_t** buffer, std::int32_t count, std::uint8_t* skip) noexcept override {
    std::lock_guard lock(mutex_);
    if (static_cast<int>(blocks_.size()) == skipBlock_) {
      clock_->Advance(11);
      if (skip_) *skip = 1;
    }
    blocks_.emplace_back(reinterpret_cast<const char*>(*buffer), static_cast<std::size_t>(count));
    return 0;
  }
  std::int32_t OnDownloadData(std::uint8_t**, std::int32_t, std::uint8_t*) noexcept override { return 0; }

  std::vector<std::string> Blocks() {
    std::lock_guard lock(mutex_);
    return blocks_;
  }

private:
  const int skipBlock_;
  const bool skip_;
  std::shared_ptr<test::FakeClock> clock_;
  std::mutex mutex_;
  std::vector<std::string> blocks_;
};

// The socket gets several blocks per write; the plug-in still sees each
// 6000-byte block, in order, as the text that goes out, and the blog stores
// exactly the file. The last block skipped is the one the throttle would
// have slept on.
TEST_F(EndToEnd, TransferPluginSeesEveryBlockOfAnExactUpload) {
  const std::int64_t size = kSplit + 2 * 6000 + 1;  // parts of 175 and 3 blocks
  const std::string bytes = test::PatternBytes(size, 20);
  const std::string path = dir_.file("hooked.bin");
  test::WriteFile(path, bytes);
  constexpr int kBlocks = 178;
  settings_.c_throttleupload = 1;
  for (bool skip : {false, true}) {
    ClearSeen();
    auto clock = std::make_shared<test::FakeClock>();
    auto* watcher = new BlockWatcher(kBlocks - 1, skip, clock);
    watcher->AddRef();
    TPluginList::Items items{std::make_shared<const TPluginInfo>(ComPtr<IBasePlugin>::Adopt(watcher), nullptr)};
    const auto ids = Upload({path}, [&](Tupload& job) {
      job.SetClock(clock);
      job.SetPlugins(std::make_shared<const TPluginList>(std::move(items)));
    });
    ASSERT_EQ(ids.size(), 1u) << skip;

    const auto blocks = watcher->Blocks();
    watcher->Release();
    ASSERT_EQ(blocks.size(), static_cast<std::size_t>(kBlocks));
    std::string seen[2];
    for (int i = 0; i < kBlocks; ++i) {
      const bool lastOfPart = i == 174 || i == kBlocks - 1;
      if (!lastOfPart) {
        EXPECT_EQ(blocks[i].size(), 8000u) << i;
      }
      seen[i < 175 ? 0 : 1] += blocks[i];
    }
    std::string decoded[2];
    ASSERT_TRUE(Base64Decode(seen[0], decoded[0]));
    ASSERT_TRUE(Base64Decode(seen[1], decoded[1]));
    EXPECT_TRUE(decoded[0] + decoded[1] == bytes);

    Download(ids[0], skip ? "skipped.bin" : "plain.bin", size);
    EXPECT_TRUE(test::ReadFile(dir_.file(skip ? "skipped.bin" : "plain.bin")) == bytes);
    // Only the clock's one step past the throttle's window could make it
    // sleep, at the last block: unless that block was exempted.
    EXPECT_EQ(clock->Sleeps().size(), skip ? 0u : 1u);
  }
}

}  // namespace
}  // namespace mirvanel
