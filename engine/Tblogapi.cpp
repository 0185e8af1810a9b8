/*
 * Implements the plug-in blog interface over XML-RPC. Each request method builds its call in
 * codec_ (BeginRequest, params or members, EndRequest), sends it through Call and reads the answer
 * from the parsed reply; 0 means success and 1 failure. Fail stores a fault text that
 * GetFaultString later hands out. The lists from getRecentPosts and getCategoryList are copied
 * into member vectors, so the index calls read them without a new request. NewMediaObject does not
 * use Call: it splits the built request at a marker and streams the file between the two halves.
 */
#include "engine/Tblogapi.h"

#include <charconv>
#include <cstring>

#include "common/RecordText.h"
#include "common/LocalDateText.h"
#include "common/TextHelpers.h"
#include "engine/MediaUploadStream.h"

namespace mirvanel {

namespace {

// Placed where the file bytes belong, then searched for in the finished request text, so the
// request can be split around it and the file streamed in its place.
constexpr const char* kBitsMark = "$$bit$$";

// Names match ignoring case and must have the same length; the first match wins. A missing member
// gives an empty string, which Number then reads as 0.
std::string Lookup(const std::vector<std::pair<std::string, std::string>>& members, std::string_view name) {
  for (const auto& [n, v] : members)
    if (n.size() == name.size() && std::equal(n.begin(), n.end(), name.begin(), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        }))
      return v;
  return {};
}

// The whole text must be a decimal int32: "1" gives 1, while "", "12x" and out-of-range values
// give 0.
std::int32_t Number(const std::string& text) {
  std::int32_t v = 0;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, v);
  return ec == std::errc() && p == end ? v : 0;
}

// A date alone ("2024-01-01", "20240101") is that day's midnight; read as a
// date and time it would fail and give now.
DateTime PostDate(std::string_view raw) {
  std::string text = Trim(raw);
  auto digits = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i)
      if (text[i] < '0' || text[i] > '9') return false;
    return true;
  };
  // Accepts exactly 10 characters with dashes at positions 4 and 7 and digits elsewhere, or
  // exactly 8 digits; "20240101" becomes "20240101T00:00:00".
  const bool dashed = text.size() == 10 && text[4] == '-' && text[7] == '-' && digits(0, 4) && digits(5, 7) && digits(8, 10);
  if (dashed || (text.size() == 8 && digits(0, 8))) text += "T00:00:00";
  return Iso8601ToDateTime(text);
}

// The caller's description text: up to its terminator, never past its capacity.
std::string DescriptionOf(const TPostRec& post) {
  // With a positive capacity the read is bounded by FieldText; otherwise the pointer is read as a
  // terminated string.
  if (!post.description) return {};
  if (post.descriptionCapacity > 0)
    return std::string(FieldText(post.description, static_cast<std::size_t>(post.descriptionCapacity)));
  return post.description;
}

// value gives a member by name, from the codec reply in GetPost or from a kept group in
// GetRecentPost. The description is written only into a buffer the caller supplied with a positive
// capacity, limited to capacity minus one characters. The date is reformatted as local time text.
void FillPost(TPostRec& post, const std::function<std::string(std::string_view)>& value) {
  SetRecordText(post.link, value("link"));
  SetRecordText(post.permaLink, value("permaLink"));
  SetRecordText(post.userid, value("userid"), 101);
  if (post.description && post.descriptionCapacity > 0) {
    const std::string d = value("description");
    CopyRecordText(post.description, static_cast<std::size_t>(post.descriptionCapacity),
                   static_cast<std::size_t>(post.descriptionCapacity) - 1, d);
  }
  SetRecordText(post.postid, value("postid"));
  SetRecordText(post.title, value("title"));
  SetRecordText(post.dateCreated, FormatLocalDateTime(PostDate(value("dateCreated"))));
  SetRecordText(post.categories, value("categories"));
  post.publish = Number(value("publish"));
  post.mt_allow_pings = Number(value("mt_allow_pings"));
  post.mt_allow_comments = Number(value("mt_allow_comments"));
  SetRecordText(post.mt_keywords, value("mt_keywords"), kPostKeywordsMax);
}

}  // namespace

// Returns 0 and one added reference for IUnknown or IBlogAPIPlugin_V1. For other interfaces it
// writes null and returns 1; for a null out pointer it returns 1 without writing.
std::int32_t Tblogapi::QueryInterface(const TGUID& iid, void** object) noexcept {
  if (!object) return 1;
  if (iid == IUnknown::IID || iid == IBlogAPIPlugin_V1::IID) {
    AddRef();
    *object = static_cast<IBlogAPIPlugin_V1*>(this);
    return 0;
  }
  *object = nullptr;
  return 1;
}

std::int32_t Tblogapi::Release() noexcept {
  // The count is kept in a local, so nothing reads a member after delete this.
  const std::int32_t n = refs_.drop();
  if (n == 0) delete this;
  return n;
}

// Always returns 0; a null text pointer is left unwritten.
std::int32_t Tblogapi::GetFaultCode(const char** text) noexcept {
  if (text) *text = FaultCode().c_str();
  return 0;
}

std::int32_t Tblogapi::GetFaultString(const char** text) noexcept {
  if (text) *text = FaultString().c_str();
  return 0;
}

// Stores the text with an empty fault code and returns 1, so callers can return Fail(...)
// directly.
std::int32_t Tblogapi::Fail(const char* text) {
  SetFault("", text);
  return 1;
}

// A record date that cannot be parsed is sent as the current local time. Categories go as an array
// member. The struct is closed here, so the caller adds the publish flag after it.
void Tblogapi::AddPostStruct(const TPostRec& post) {
  codec_.AddMember("title", std::string(RecordText(post.title)), 0);
  codec_.AddMember("description", DescriptionOf(post), 0);
  codec_.AddArrayMember("categories", std::string(RecordText(post.categories)), 0);
  const auto date = ParseLocalDateTime(RecordText(post.dateCreated));
  codec_.AddMember("dateCreated", DateTimeToIso8601(date ? *date : LocalNow()), 3);
  codec_.AddMember("mt_allow_comments", std::to_string(post.mt_allow_comments), 1);
  codec_.AddMember("mt_allow_pings", std::to_string(post.mt_allow_pings), 1);
  codec_.AddMember("mt_keywords", std::string(RecordText(post.mt_keywords)), 0);
  codec_.EndStruct();
}

// Params: blog id, user, password, post struct, publish flag. The reply's top value is the new
// post id; an empty id counts as failure, and the record's postid stays unchanged.
std::int32_t Tblogapi::NewPost(TPostRec* post) noexcept try {
  if (!post) return 1;
  codec_.BeginRequest("metaWeblog.newPost");
  codec_.AddParam(account_.blogid, 0);
  codec_.AddParam(account_.userid, 0);
  codec_.AddParam(account_.password, 0);
  AddPostStruct(*post);
  codec_.AddParam(post->publish ? "1" : "0", 4);
  codec_.EndRequest();
  if (!Call(codec_.Request(), 1)) return 1;
  const std::string id = codec_.GetValue("");
  if (id.empty()) return Fail(kNoPostIdText);
  SetRecordText(post->postid, id);
  return 0;
} catch (...) {
  return Fail(kNoReplyText);
}

// Sends a single category marked as primary, inside an array of structs.
std::int32_t Tblogapi::SetPostCategories(const char* postId, const TCategoryRec* category) noexcept try {
  if (!postId || !category) return 1;
  codec_.BeginRequest("mt.setPostCategories");
  codec_.AddParam(postId, 0);
  codec_.AddParam(account_.userid, 0);
  codec_.AddParam(account_.password, 0);
  codec_.AddMember("isPrimary", "1", 4);
  codec_.AddMember("categoryId", std::string(RecordText(category->id)), 0);
  codec_.AddMember("categoryName", std::string(RecordText(category->name)), 0);
  codec_.EndArrayStruct();
  codec_.EndRequest();
  return Call(codec_.Request(), 1) ? 0 : 1;
} catch (...) {
  return Fail(kNoReplyText);
}

std::int32_t Tblogapi::GetPost(const char* postId, TPostRec* post) noexcept try {
  if (!postId || !post) return 1;
  codec_.BeginRequest("metaWeblog.getPost");
  codec_.AddParam(postId, 0);
  codec_.AddParam(account_.userid, 0);
  codec_.AddParam(account_.password, 0);
  codec_.EndRequest();
  if (!Call(codec_.Request(), 0)) return 1;
  // The reply members are read straight from the codec, so this must happen before codec_ builds
  // another request.
  FillPost(*post, [this](std::string_view name) { return codec_.GetValue(name); });
  return 0;
} catch (...) {
  return Fail(kNoReplyText);
}

// Starts with the application key before the post id, unlike the metaWeblog calls.
std::int32_t Tblogapi::DeletePost(const char* postId) noexcept try {
  if (!postId) return 1;
  codec_.BeginRequest("blogger.deletePost");
  codec_.AddParam(kBloggerAppKey, 0);
  codec_.AddParam(postId, 0);
  codec_.AddParam(account_.userid, 0);
  codec_.AddParam(account_.password, 0);
  codec_.AddParam("1", 4);
  codec_.EndRequest();
  return Call(codec_.Request(), 0) ? 0 : 1;
} catch (...) {
  return Fail(kNoReplyText);
}

// The post id comes from the record itself; the struct and publish flag are built as in NewPost.
std::int32_t Tblogapi::EditPost(const TPostRec* post) noexcept try {
  if (!post) return 1;
  codec_.BeginRequest("metaWeblog.editPost");
  codec_.AddParam(std::string(RecordText(post->postid)), 0);
  codec_.AddParam(account_.userid, 0);
  codec_.AddParam(account_.password, 0);
  AddPostStruct(*post);
  codec_.AddParam(post->publish ? "1" : "0", 4);
  codec_.EndRequest();
  return Call(codec_.Request(), 0) ? 0 : 1;
} catch (...) {
  return Fail(kNoReplyText);
}

std::int32_t Tblogapi::NewMediaObject(const char* name, const char* fileName, char* url, std::int32_t urlCapacity,
                                      TMediaProgressProc progress, void* progressContext) noexcept try {
  if (!name || !fileName) return 1;
  MediaUploadStream file;
  // Sized before anything is sent: the announced length must be what follows.
  if (!file.Open(fileName)) return Fail(kUnreadableFileText);

  codec_.BeginRequest("metaWeblog.newMediaObject");
  codec_.AddParam(account_.blogid, 0);
  codec_.AddParam(account_.userid, 0);
  codec_.AddParam(account_.password, 0);
  codec_.AddMember("bits", kBitsMark, 5);
  codec_.AddMember("name", name, 0);
  codec_.EndStruct();
  codec_.EndRequest();
  const std::string request = codec_.Request();
  const std::size_t mark = request.find(kBitsMark);
  // Without the marker the body could not be split, so nothing is sent.
  if (mark == std::string::npos) return Fail(kNoReplyText);
  const std::string head = request.substr(0, mark);
  const std::string tail = request.substr(mark + std::strlen(kBitsMark));

  // The client is cleared and reset so no state from an earlier request carries into this upload.
  http_.Clear();
  http_.Reset();
  http_.MimeType = "text/xml";
  http_.UploadMode = true;
  http_.UploadLength = file.BodyLength(head, tail);
  // Sends head, file and tail in that order. A progress callback that sets cancel to nonzero stops
  // the stream, and a failed stream sets abort. The lambda captures locals by reference, so it is
  // removed right after the request returns.
  http_.OnUploadBody = [&](HttpClientCore& client, bool& abort) {
    const bool ok = file.Stream(
        head, tail, [&](const char* data, std::size_t n) { return client.Sock->SendBuffer(data, static_cast<std::int64_t>(n)); },
        [&](std::int64_t total, std::int64_t sent) {
          if (!progress) return false;
          std::uint8_t cancel = 0;
          progress(progressContext, total, sent, &cancel);
          return cancel != 0;
        });
    abort = !ok;
  };
  http_.HTTPMethod("POST", account_.apiurl);
  http_.OnUploadBody = nullptr;
  response_ = http_.Document;
  // The reply is parsed here because Call was not used; a fault in it is recorded with SetFault.
  codec_.ParseResponse(response_, 0, "");
  if (codec_.Fault()) {
    SetFault();
    return 1;
  }
  const std::string address = codec_.GetValue("url");
  if (address.empty()) return Fail(kNoMediaUrlText);
  // The address is copied only into a buffer the caller supplied; without one, the upload still
  // counts as success.
  if (url && urlCapacity > 0)
    CopyRecordText(url, static_cast<std::size_t>(urlCapacity), static_cast<std::size_t>(urlCapacity) - 1, address);
  return 0;
} catch (...) {
  return Fail(kNoReplyText);
}

// Copies each reply group as name/value pairs, so the lists survive later requests that reuse
// codec_.
std::vector<Tblogapi::Members> Tblogapi::KeepGroups() const {
  std::vector<Members> kept;
  for (const auto& group : codec_.Groups()) {
    Members m;
    for (const auto& item : group) m.emplace_back(item.name, item.value);
    kept.push_back(std::move(m));
  }
  return kept;
}

std::int32_t Tblogapi::GetRecentPosts(std::int32_t count) noexcept try {
  codec_.BeginRequest("metaWeblog.getRecentPosts");
  codec_.AddParam(account_.blogid, 0);
  codec_.AddParam(account_.userid, 0);
  codec_.AddParam(account_.password, 0);
  codec_.AddParam(std::to_string(count), 0);
  codec_.EndRequest();
  if (!Call(codec_.Request(), 0)) return 1;
  // The kept list is replaced only when the call succeeded; a failed call keeps the previous one.
  recentPosts_ = KeepGroups();
  return 0;
} catch (...) {
  return Fail(kNoReplyText);
}

std::int32_t Tblogapi::GetRecentPostCount() noexcept { return static_cast<std::int32_t>(recentPosts_.size()); }

std::int32_t Tblogapi::GetRecentPost(std::int32_t index, TPostRec* post) noexcept try {
  // Example: with 3 kept posts, only indexes 0 to 2 are valid.
  if (!post || index < 0 || index >= GetRecentPostCount()) return 1;
  const Members& m = recentPosts_[static_cast<std::size_t>(index)];
  FillPost(*post, [&m](std::string_view name) { return Lookup(m, name); });
  return 0;
} catch (...) {
  return 1;
}

std::int32_t Tblogapi::GetCategoryList() noexcept try {
  codec_.BeginRequest("mt.getCategoryList");
  codec_.AddParam(account_.blogid, 0);
  codec_.AddParam(account_.userid, 0);
  codec_.AddParam(account_.password, 0);
  codec_.EndRequest();
  if (!Call(codec_.Request(), 0)) return 1;
  categories_ = KeepGroups();
  return 0;
} catch (...) {
  return Fail(kNoReplyText);
}

// One more than the kept categories, for the root entry at index 0. Example: 4 categories give 5,
// and indexes 1 to 4 read categories_[0] to [3].
std::int32_t Tblogapi::GetCategoryCount() noexcept { return static_cast<std::int32_t>(categories_.size()) + 1; }

std::int32_t Tblogapi::GetCategory(std::int32_t index, TCategoryRec* category) noexcept {
  if (!category) return 1;
  if (index == 0) {
    // The blog itself: no category of its own.
    SetRecordText(category->name, "");
    SetRecordText(category->id, "0");
    return 1;
  }
  // Indexes past the kept list, and negative ones, return 1 and leave the record unwritten.
  if (index < 1 || index > static_cast<std::int32_t>(categories_.size())) return 1;
  const Members& m = categories_[static_cast<std::size_t>(index - 1)];
  SetRecordText(category->name, Lookup(m, "categoryName"));
  SetRecordText(category->id, Lookup(m, "categoryId"));
  return 0;
}

}  // namespace mirvanel
