/*
 * Tjsblog is the blog object scripts receive. It keeps one post record, post_, whose description
 * lives in a separately sized buffer, and it forwards post, category and media calls to the host's
 * IBlogAPIPlugin_V1. Methods return nothing to the script: they leave text in result_ and set the
 * last fault code and string through Outcome or NoService. Class() declares the published
 * properties and methods. newpost can first swap web images in the description for uploaded
 * copies, fetched into temporary files. Setting the stopped flag runs aborts_ and cancels uploads
 * through StopProgress. Host queries that need the host's thread go through RunOnMainThread.
 */
#include "plugin/javascript/core/Tjsblog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>

#include "common/FileHelpers.h"
#include "common/RecordText.h"
#include "common/TextHelpers.h"
#include "platform/FileIO.h"
#include "plugin/javascript/core/TImageInfo.h"

namespace mirvanel {

namespace {

// A text field of the post record by its script name (lower case).
struct TextField {
  // Start of the record's char array.
  char* text;
  // The array's full size, terminator included.
  std::size_t width;
  // The most characters a copy may put into the field.
  std::size_t max;
};

bool FindTextField(TPostRec& p, const std::string& name, TextField& out) {
  // By default a field takes its size minus one byte for the terminator; mt_keywords is capped at
  // kPostKeywordsMax instead.
  auto field = [&](auto& f, std::size_t max = sizeof(f) - 1) {
    out = {f, sizeof(f), max};
    return true;
  };
  if (name == "link") return field(p.link);
  if (name == "permalink") return field(p.permaLink);
  if (name == "userid") return field(p.userid);
  if (name == "postid") return field(p.postid);
  if (name == "title") return field(p.title);
  if (name == "datecreated") return field(p.dateCreated);
  if (name == "categories") return field(p.categories);
  if (name == "mt_keywords") return field(p.mt_keywords, kPostKeywordsMax);
  return false;
}

// The integer fields of the record; their text is parsed with TextToInt.
std::int32_t* FindIntField(TPostRec& p, const std::string& name) {
  if (name == "publish") return &p.publish;
  if (name == "mt_allow_pings") return &p.mt_allow_pings;
  if (name == "mt_allow_comments") return &p.mt_allow_comments;
  return nullptr;
}

// A number in decimal, blanks around it allowed; 0 for anything else.
std::int32_t TextToInt(const std::string& text) {
  // For example, " +42 " gives 42, "-5" gives -5, and "42abc" or a value beyond int32 gives 0. The
  // '+' is skipped by hand because from_chars does not accept it.
  std::string t = Trim(text);
  const char* first = t.data();
  if (!t.empty() && t[0] == '+') ++first;
  std::int32_t v = 0;
  auto [end, ec] = std::from_chars(first, t.data() + t.size(), v);
  return ec == std::errc() && end == t.data() + t.size() ? v : 0;
}

// The source address of an <img> tag as the tag writes it.
std::string TagSource(const std::string& tag) {
  // Only the exact text "src=" is matched, case aside. For example, `<img src="a.png">` gives
  // a.png and `<img src=a.png alt=x>` gives a.png. A quote left unclosed gives "".
  std::size_t at = FindNoCase(tag, "src=");
  if (at == std::string::npos) return {};
  at += 4;
  auto upTo = [&](std::size_t from, char stop) {
    std::size_t end = tag.find(stop, from);
    return end == std::string::npos ? std::string() : tag.substr(from, end - from);
  };
  if (at < tag.size() && tag[at] == '"') return upTo(at + 1, '"');
  if (at < tag.size() && tag[at] == '\'') return upTo(at + 1, '\'');
  std::size_t blank = tag.find(' ', at);
  if (blank != std::string::npos) return tag.substr(at, blank - at);
  return upTo(at, '>');
}

bool IsWebAddress(const std::string& source) {
  return StartsWithNoCase(source, "http://") || StartsWithNoCase(source, "https://");
}

std::string LastUrlPart(const std::string& url) {
  std::string part = url;
  GetLastURLPart(url, part);
  return part;
}

// The last path segment of a name, fit to be a file name in our folder.
std::string CleanFileName(const std::string& name) {
  // For example, "a/b/c.png" gives "c.png". An empty, "." or ".." result, such as the one from
  // "x/", is replaced with 12 random characters.
  std::string last = name.substr(name.find_last_of("/\\") == std::string::npos ? 0 : name.find_last_of("/\\") + 1);
  last.erase(std::remove(last.begin(), last.end(), '\0'), last.end());
  if (last.empty() || last == "." || last == "..") RandomChar(12, last);
  return last;
}

// The progress callback passed to the host's upload; it sets cancel once the blog is stopped.
void StopProgress(void* context, std::int64_t, std::int64_t, std::uint8_t* cancel) noexcept {
  if (static_cast<const Tjsblog*>(context)->stopped()) *cancel = 1;
}

}  // namespace

const TPublishedClass& Tjsblog::Class() {
  using K = TPropertyKind;
  using P = TParamKind;
  // Both statics are built on the first call only. The declaring lambda runs once, so cls is
  // complete before any caller sees it.
  static TPublishedClassOf<Tjsblog> cls("Tjsblog");
  static const bool declared = [] {
    auto integer = [](std::int64_t v) { return TPublishedValue(v); };
    cls.property("categorylistcount", K::Integer, [=](const Tjsblog& b) { return integer(b.categorylistcount()); })
        .property("recentpostscount", K::Integer, [=](const Tjsblog& b) { return integer(b.recentpostscount()); })
        .property("result", K::Text, [](const Tjsblog& b) { return TPublishedValue(b.result()); })
        .property("stopped", K::Boolean, [=](const Tjsblog& b) { return integer(b.stopped() ? 1 : 0); })
        .property("lastfaultcode", K::Text, [](const Tjsblog& b) { return TPublishedValue(b.lastfaultcode()); })
        .property("lastfaultstring", K::Text, [](const Tjsblog& b) { return TPublishedValue(b.lastfaultstring()); })
        .property("logined", K::Boolean, [=](const Tjsblog& b) { return integer(b.logined() ? 1 : 0); })
        .property(
            "buffersize", K::Integer, [=](const Tjsblog& b) { return integer(b.buffersize()); },
            [](Tjsblog& b, const TPublishedValue& v) {
              std::int64_t n = std::get<std::int64_t>(v);
              // A negative size, or one above INT32_MAX, is stored as -1.
              b.setbuffersize(n < 0 || n > INT32_MAX ? -1 : static_cast<std::int32_t>(n));
            });
    cls.method("setpostvalue", {P::Text, P::Text}, [](Tjsblog& b, const TBridgeArgs& a) { b.setpostvalue(a.text(0), a.text(1)); })
        .method("getpostvalue", {P::Text}, [](Tjsblog& b, const TBridgeArgs& a) { b.getpostvalue(a.text(0)); })
        .method("clearpostvalue", {}, [](Tjsblog& b, const TBridgeArgs&) { b.clearpostvalue(); })
        .method("newpost", {P::Boolean}, [](Tjsblog& b, const TBridgeArgs& a) { b.newpost(a.flag(0)); })
        .method("setpostcategories", {P::Text, P::Text, P::Text},
                [](Tjsblog& b, const TBridgeArgs& a) { b.setpostcategories(a.text(0), a.text(1), a.text(2)); })
        .method("getpost", {P::Text}, [](Tjsblog& b, const TBridgeArgs& a) { b.getpost(a.text(0)); })
        .method("deletepost", {P::Text}, [](Tjsblog& b, const TBridgeArgs& a) { b.deletepost(a.text(0)); })
        .method("editpost", {}, [](Tjsblog& b, const TBridgeArgs&) { b.editpost(); })
        .method("newmediaobject", {P::Text, P::Text},
                [](Tjsblog& b, const TBridgeArgs& a) { b.newmediaobject(a.text(0), a.text(1)); })
        .method("getcategorytvalue", {P::Text}, [](Tjsblog& b, const TBridgeArgs& a) { b.getcategorytvalue(a.text(0)); })
        .method("getcategorylist", {}, [](Tjsblog& b, const TBridgeArgs&) { b.getcategorylist(); })
        .method("getcategorylistitem", {P::Integer},
                [](Tjsblog& b, const TBridgeArgs& a) { b.getcategorylistitem(a.integer(0)); })
        .method("getrecentposts", {P::Integer}, [](Tjsblog& b, const TBridgeArgs& a) { b.getrecentposts(a.integer(0)); })
        .method("getrecentpostsitem", {P::Integer},
                [](Tjsblog& b, const TBridgeArgs& a) { b.getrecentpostsitem(a.integer(0)); });
    return true;
  }();
  (void)declared;
  return cls;
}

// Every blog starts with a description buffer of kDescriptionAtCreation bytes.
Tjsblog::Tjsblog() { NewDescriptionBuffer(kDescriptionAtCreation); }

void Tjsblog::SetHost(IPluginHost_V1* host) {
  host_ = host;
  // api_ is cleared before the query, so a host without the blog service leaves none.
  api_.reset();
  if (!host) return;
  void* service = nullptr;
  if (host->QueryInterface(IBlogAPIPlugin_V1::IID, &service) == 0 && service)
    api_ = ComPtr<IBlogAPIPlugin_V1>::Adopt(static_cast<IBlogAPIPlugin_V1*>(service));
}

void Tjsblog::setStopped(bool value) {
  stopped_ = value;
  // aborts_ runs only when the flag is being set, not when it is cleared.
  if (value) aborts_.Run();
}

void Tjsblog::NewDescriptionBuffer(std::int64_t size) {
  // At least one byte, so even a size of 0 or -1 leaves room for the terminator.
  description_.assign(static_cast<std::size_t>(std::max<std::int64_t>(size, 1)), '\0');
  post_.description = description_.data();
  post_.descriptionCapacity = static_cast<std::int32_t>(description_.size());
}

void Tjsblog::SetDescription(const std::string& text) {
  // The terminator has its own byte: a buffer of the text's length alone
  // would have it written past the end.
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back('\0');
  description_.swap(buffer);
  post_.description = description_.data();
  // The capacity given to the host is clamped to int32.
  post_.descriptionCapacity = static_cast<std::int32_t>(std::min<std::size_t>(description_.size(), INT32_MAX));
}

// A result of 0 clears both fault texts. Otherwise they are read from the service, and an empty or
// missing fault string becomes kNoResultText.
void Tjsblog::Outcome(std::int32_t rc) {
  if (rc == 0) {
    lastfaultcode_.clear();
    lastfaultstring_.clear();
    return;
  }
  const char* code = nullptr;
  const char* text = nullptr;
  if (api_) {
    api_->GetFaultCode(&code);
    api_->GetFaultString(&text);
  }
  lastfaultcode_ = code ? code : "";
  lastfaultstring_ = text && *text ? text : kNoResultText;
}

void Tjsblog::NoService() {
  lastfaultcode_.clear();
  lastfaultstring_ = kNoResultText;
}

// Names match case-insensitively and unknown names are ignored. The description grows to fit the
// text, while other text fields are copied within their width and max.
void Tjsblog::setpostvalue(const std::string& name, const std::string& value) {
  std::string key = LowerCase(name);
  TextField field;
  if (key == "description") {
    SetDescription(value);
  } else if (FindTextField(post_, key, field)) {
    CopyRecordText(field.text, field.width, field.max, value);
  } else if (std::int32_t* number = FindIntField(post_, key)) {
    *number = TextToInt(value);
  }
}

void Tjsblog::getpostvalue(const std::string& name) {
  std::string key = LowerCase(name);
  TextField field;
  // Cleared first, so an unknown name reads as "".
  result_.clear();
  if (key == "description") {
    result_ = Description();
  } else if (FindTextField(post_, key, field)) {
    result_ = FieldText(field.text, field.width);
  } else if (std::int32_t* number = FindIntField(post_, key)) {
    result_ = std::to_string(*number);
  }
}

void Tjsblog::clearpostvalue() {
  // The record is reset but the description buffer is kept, with its bytes zeroed, so post_ still
  // points into description_.
  char* keep = post_.description;
  std::int32_t capacity = post_.descriptionCapacity;
  post_ = TPostRec{};
  post_.description = keep;
  post_.descriptionCapacity = capacity;
  std::fill(description_.begin(), description_.end(), '\0');
}

void Tjsblog::newpost(bool rewriteImages) {
  if (!api_) return NoService();
  if (rewriteImages) {
    bool stoppedHere = false;
    std::string text = RewriteImages(Description(), stoppedHere);
    // A stop during the rewrite means no post is sent and the fault texts stay as they were.
    if (stoppedHere) return;
    SetDescription(text);
  }
  Outcome(api_->NewPost(&post_));
}

std::string Tjsblog::RewriteImages(const std::string& description, bool& stoppedHere) {
  std::string out;
  std::size_t pos = 0;
  for (;;) {
    std::size_t tag = FindNoCase(description, "<img", pos);
    if (tag == std::string::npos) break;
    std::size_t close = description.find('>', tag);
    if (close == std::string::npos) break;
    if (stopped()) {
      stoppedHere = true;
      return {};
    }
    out.append(description, pos, tag - pos);
    // "&amp;" in the source is turned back into "&" before the address is fetched.
    std::string source = ReplaceAll(TagSource(description.substr(tag, close - tag + 1)), "&amp;", "&");
    pos = close + 1;
    if (!IsWebAddress(source)) continue;
    std::string base;
    RandomChar(12, base);
    std::string path = Fetch(source, base);
    if (path.empty()) continue;
    TImageInfo info;
    info.Load(path);
    // The uploaded name is the random base plus the extension TImageInfo found in the fetched
    // file.
    std::string url = Upload(base + info.Extension(), path);
    ::unlink(path.c_str());
    if (!url.empty()) out += "[##_1C|" + LastUrlPart(url) + "||_##]";
  }
  out.append(description, pos, std::string::npos);
  return out;
}

void Tjsblog::setpostcategories(const std::string& postId, const std::string& name, const std::string& id) {
  if (!api_) return NoService();
  TCategoryRec category{};
  SetRecordText(category.name, name);
  SetRecordText(category.id, id);
  Outcome(api_->SetPostCategories(postId.c_str(), &category));
}

// Reads a post, growing the description buffer while the text fills it. A read that fails, leaves
// at least one spare byte, or already uses kMaxDescription ends the loop. Otherwise the size
// doubles, with at least 65536 and at most kMaxDescription. For example, buffersize -1 gives a
// 1-byte buffer that is always full, so the next read uses 65536 bytes.
template <class Read>
std::int32_t Tjsblog::ReadPost(Read read) {
  std::int64_t size = buffersize_;
  for (;;) {
    NewDescriptionBuffer(size);
    std::int32_t rc = read();
    std::size_t length = ::strnlen(description_.data(), description_.size());
    if (rc != 0 || length + 1 < description_.size() || size >= kMaxDescription) return rc;
    size = std::min<std::int64_t>(std::max<std::int64_t>(size * 2, 65536), kMaxDescription);
  }
}

void Tjsblog::getpost(const std::string& postId) {
  if (!api_) return NoService();
  Outcome(ReadPost([&] { return api_->GetPost(postId.c_str(), &post_); }));
}

void Tjsblog::deletepost(const std::string& postId) {
  if (!api_) return NoService();
  Outcome(api_->DeletePost(postId.c_str()));
}

void Tjsblog::editpost() {
  if (!api_) return NoService();
  Outcome(api_->EditPost(&post_));
}

std::string Tjsblog::Upload(const std::string& name, const std::string& path) {
  char url[kUrlCapacity] = "";
  // `this` goes to StopProgress, so a stop cancels the upload. The URL is returned only when the
  // result is 0.
  std::int32_t rc = api_->NewMediaObject(name.c_str(), path.c_str(), url, kUrlCapacity, &StopProgress, this);
  Outcome(rc);
  return rc == 0 ? std::string(url) : std::string();
}

void Tjsblog::newmediaobject(const std::string& nameArg, const std::string& source) {
  result_.clear();
  if (!api_) return NoService();
  std::string name = Trim(nameArg);
  struct stat st;
  // A regular local file is uploaded as it is, under its own last path part when no name was
  // given.
  if (::stat(source.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
    if (name.empty()) name = source.substr(source.find_last_of('/') == std::string::npos ? 0 : source.find_last_of('/') + 1);
    result_ = Upload(name, source);
  } else if (IsWebAddress(source)) {
    if (name.empty()) name = LastUrlPart(source);
    // A web source is fetched under a cleaned form of the name, uploaded, and then deleted. A
    // failed fetch leaves result_ empty and the fault texts unchanged.
    std::string path = Fetch(source, CleanFileName(name));
    if (path.empty()) return;
    result_ = Upload(name, path);
    ::unlink(path.c_str());
  } else {
    lastfaultcode_.clear();
    lastfaultstring_ = kUnsupportedSourceText;
  }
}

// Downloads url into a new file in tempFolder_, TMPDIR or /tmp, and returns its path, or "" on
// failure. Up to 100 unique names are tried with O_EXCL, then up to kFetchTries GET attempts are
// made while not stopped. Only the body of a 200 response is written, and a failed write aborts
// the request. A stop aborts it too, through the scope registered in aborts_.
std::string Tjsblog::Fetch(const std::string& url, const std::string& baseName) {
  std::string folder = tempFolder_;
  if (folder.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    folder = tmp && *tmp ? tmp : "/tmp";
  }
  if (folder.back() != '/') folder += '/';
  std::string path;
  int fd = -1;
  for (int i = 0; i < 100 && fd < 0; ++i) {
    GetUniqueFileName(folder + baseName, path);
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // Any error other than an existing name ends the fetch at once.
    if (fd < 0 && errno != EEXIST) return {};
  }
  if (fd < 0) return {};
  bool ok = false;
  bool writeFailed = false;
  for (int attempt = 0; attempt < kFetchTries && !ok && !stopped(); ++attempt) {
    // Each attempt starts from an empty file, so no part of an earlier body remains.
    if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) break;
    http_.Clear();
    http_.Reset();
    http_.ResetAbort();
    http_.BodyToCaller = true;
    writeFailed = false;
    http_.Sock->OnDataReceived = [&](net::TcpSocket&, const char* data, std::int64_t length) {
      if (http_.ResultCode != 200 || writeFailed) return;
      if (!WriteAll(fd, data, static_cast<std::size_t>(length))) {
        writeFailed = true;
        http_.Abort();
      }
    };
    TAbortScope abort(&aborts_, [this] { http_.Abort(); });
    ok = http_.HTTPMethod("GET", url) && http_.ResultCode == 200 && !writeFailed;
  }
  // The handler captures fd and writeFailed by reference, so it is removed before they go.
  http_.Sock->OnDataReceived = nullptr;
  ::close(fd);
  if (!ok) {
    ::unlink(path.c_str());
    return {};
  }
  return path;
}

void Tjsblog::getcategorytvalue(const std::string& name) {
  result_.clear();
  // Reads the record filled by getcategorylistitem. Unlike post values, these names are matched
  // case-sensitively.
  if (name == "id") result_ = RecordText(category_.id);
  if (name == "name") result_ = RecordText(category_.name);
}

void Tjsblog::getcategorylist() {
  if (!api_) return NoService();
  Outcome(api_->GetCategoryList());
}

void Tjsblog::getcategorylistitem(std::int32_t index) {
  if (!api_) return NoService();
  Outcome(api_->GetCategory(index, &category_));
}

void Tjsblog::getrecentposts(std::int32_t count) {
  if (!api_) return NoService();
  Outcome(api_->GetRecentPosts(count));
}

void Tjsblog::getrecentpostsitem(std::int32_t index) {
  if (!api_) return NoService();
  Outcome(ReadPost([&] { return api_->GetRecentPost(index, &post_); }));
}

// Without the blog service both counts read 0.
std::int32_t Tjsblog::categorylistcount() const { return api_ ? api_->GetCategoryCount() : 0; }

std::int32_t Tjsblog::recentpostscount() const { return api_ ? api_->GetRecentPostCount() : 0; }

// Counts as logged in when the host, asked on its own thread, reports a nonblank API URL.
bool Tjsblog::logined() const {
  if (!host_) return false;
  bool yes = false;
  auto ask = [&] {
    const char* url = nullptr;
    host_->GetApiUrl(&url);
    yes = url && !Trim(url).empty();
  };
  RunOnMainThread(ask);
  return yes;
}

void Tjsblog::RunOnMainThread(const std::function<void()>& call) const {
  // With no main-thread call installed, the call runs on the calling thread.
  if (mainThreadCall_)
    mainThreadCall_(call);
  else
    call();
}

}  // namespace mirvanel
