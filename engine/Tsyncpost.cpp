/*
 * Rebuilds an account's catalogue rows from the blog. Execute makes a private work file, runs one
 * of two fetch paths, deletes the file and, unless cancelled, sends kMsgRebuildDone. Each path
 * notes the account's current rows (TakeSeenRows), streams the reply into the work file through
 * Receive, turns each index post into a record through MakeRecord, then hands everything to Store.
 * Failures go through Fail, which sets the record's error text and counts an error. Cancellation
 * is checked between stages, so a cancelled job stores nothing.
 */
#include "engine/Tsyncpost.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>

#include "common/TextHelpers.h"
#include "engine/IndexHeader.h"
#include "engine/TBlogExport.h"
#include "engine/TransferTexts.h"
#include "engine/Ttistory.h"
#include "platform/Folders.h"

namespace mirvanel {
namespace {

// Writes into a fixed 256-byte buffer; snprintf cuts longer text instead of writing past it.
std::string Format(const char* format, long long n) {
  char buf[256];
  std::snprintf(buf, sizeof buf, format, n);
  return buf;
}

// "1,234,567"
std::string Thousands(std::int64_t n) {
  const std::string digits = std::to_string(n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before each digit whose remaining count is a multiple of three: "1234567" gets
    // commas before the 2 and the 5.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// A work file of our own: two rebuilds (or test programs) never share one.
std::string MakeWorkFile() {
  std::string pattern = CacheFolder() + "/syncbackup.XXXXXX.xml";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  // mkstemps fills in the six X's and keeps the 4-character ".xml" suffix, creating the file so no
  // other process gets the same name.
  const int fd = ::mkstemps(buf.data(), 4);
  if (fd < 0) return {};
  ::close(fd);
  return buf.data();
}

}  // namespace

Tsyncpost::Tsyncpost(Ttistory& account, Way way, std::string exportTemplate, std::string postidTemplate)
    : Ttransbase(TtransAccount::From(account.Account())),
      account_(account),
      way_(way),
      exportTemplate_(std::move(exportTemplate)),
      postidTemplate_(std::move(postidTemplate)) {
  const TtistoryAccount a = account.Account();
  loginid_ = a.loginid;
  blogid_ = a.blogid;
  categories_ = account.Categories();
}

// Execute uses the members below the frame's: the thread ends before they go.
Tsyncpost::~Tsyncpost() {
  // A job still running is cancelled before Join, so destruction does not wait for a whole fetch
  // and store.
  if (Started() && !Finished()) Cancel(false);
  Join();
}

// Example: with categories [blog, {id "5", name "Music"}], name "music" gives "5" and name "Video"
// gives "", which MakeRecord turns into "0".
std::string Tsyncpost::CategoryIdByName(const std::vector<Tcategory>& categories, std::string_view name) {
  if (name.empty()) return "0";
  // The first entry is the blog itself, never a folder of that name.
  for (std::size_t i = 1; i < categories.size(); ++i)
    if (EqualsNoCase(categories[i].name, name)) return categories[i].id;
  return {};
}

std::string Tsyncpost::ExportAddress(std::string_view exportTemplate, std::string_view apiurl,
                                     std::string_view password) {
  std::string host;
  GetURLHost(apiurl, host);
  // The host's name only: it names the blog on the export service.
  host = host.substr(0, host.find(':'));
  std::string pass;
  URLEncode(password, false, pass);
  return ReplaceAll(ReplaceAll(exportTemplate, "{vname}", LowerCase(host), true), "{pass}", pass, true);
}

std::string Tsyncpost::ExportPostId(std::string_view postidTemplate, std::string_view blogid, std::string_view id) {
  // Example: template "{blogid}-{id}", blogid "7" and id "42" give "7-42".
  return ReplaceAll(ReplaceAll(postidTemplate, "{blogid}", blogid, true), "{id}", id, true);
}

void Tsyncpost::Execute() {
  Record().SetError(false, {});
  // An empty name means the file could not be created, and the job fails without asking the blog
  // at all.
  workFile_ = MakeWorkFile();
  if (workFile_.empty()) {
    Fail(CacheFolder() + " 폴더에 작업 파일을 만들 수 없습니다. (" + std::strerror(errno) + ")");
  } else {
    if (way_ == Way::Export)
      SyncByTistoryExport();
    else
      SyncByRecentPosts();
    std::remove(workFile_.c_str());
  }
  if (GetTerminated()) return;
  if (MessageTarget* target = Target()) target->send(kMsgRebuildDone, reinterpret_cast<WParam>(this), 0, 0);
}

void Tsyncpost::Fail(const std::string& text) {
  Record().SetError(true, text);
  AddError();
}

bool Tsyncpost::Receive(const std::string& method, const std::string& address, const std::string& body) {
  std::ofstream out(workFile_, std::ios::binary | std::ios::trunc);
  received_ = 0;
  THTTPSend2& http = Http();
  http.Clear();
  http.Reset();
  http.Document = body;
  if (!body.empty()) http.MimeType = "text/xml";
  // The reply of a large blog runs to hundreds of megabytes: straight to disk.
  http.BodyToCaller = true;
  // Each chunk is appended to the file and counted for the progress text; chunks arriving after
  // cancellation are dropped, and callers check cancellation once Receive returns.
  http.Sock->OnDataReceived = [this, &out](net::TcpSocket&, const char* data, std::int64_t length) {
    if (GetTerminated()) return;
    out.write(data, static_cast<std::streamsize>(length));
    received_ += length;
    Record().SetItemText(Thousands(received_) + " byte 데이터를 받고 있습니다...");
  };
  const bool whole = !GetTerminated() && http.HTTPMethod(method, address);
  // The handler holds out by reference, so it is detached before out goes out of scope.
  http.Sock->OnDataReceived = nullptr;
  http.BodyToCaller = false;
  out.close();
  // Whole means the request ran, every write to the file succeeded and the status was 200; an
  // error page saved to disk still gives false.
  return whole && out && http.ResultCode == 200;
}

bool Tsyncpost::TakeSeenRows() {
  try {
    // Taken before the request, so a row added while the blog is being read is not in seen_ and
    // survives the replace.
    seen_ = account_.LoginFileKeys(loginid_);
    return true;
  } catch (const std::exception& e) {
    Fail(e.what());
    return false;
  }
}

bool Tsyncpost::MakeRecord(std::string_view description, bool everyMarker, std::string_view category,
                           Tfilerec& rec) {
  const std::string header = IndexHeaderBytes(description);
  if (!IsIndexHeader(header)) return false;
  const IndexHeader parsed = ParseIndexHeader(header, everyMarker);
  if (!parsed.valid()) return false;
  // A folder the account does not know (one made elsewhere, or a name the
  // blog gave the post itself) must not cost the user the file: it is listed
  // in the top folder, where a file without a folder is.
  std::string categoryid = CategoryIdByName(categories_, category);
  // Example: category "Video" missing from the list gives "", so the file is kept under "0" and
  // unknownFolders_ rises by one, reported once at the end.
  if (categoryid.empty()) {
    ++unknownFolders_;
    categoryid.push_back('0');
  }
  rec.filename = parsed.name;
  rec.size = parsed.size;
  rec.rcount = static_cast<std::int32_t>(parsed.parts);
  rec.categoryid = std::move(categoryid);
  return true;
}

void Tsyncpost::ReportUnknownFolders() {
  if (unknownFolders_ > 0)
    SetStatusText(Format("%lld개의 파일은 이 계정의 폴더 목록에 없는 카테고리에 있어 최상위 폴더에 넣었습니다.",
                         unknownFolders_));
}

bool Tsyncpost::SyncByRecentPosts() {
  Record().Update([](TtransrecData& d) {
    d.itemText = kReadingPostsText;
    d.total = 100;
    d.current = 1;
  });
  const TtransAccount& a = Account();
  Txmlrpc& codec = Codec();
  codec.BeginRequest("metaWeblog.getRecentPosts");
  codec.AddParam(a.blogid, kXmlString);
  codec.AddParam(a.userid, kXmlString);
  codec.AddParam(a.password, kXmlString);
  codec.AddParam(std::to_string(kRecentPostCount), kXmlString);
  codec.EndRequest();
  if (!TakeSeenRows()) return false;
  const bool whole = Receive("POST", a.apiurl, codec.Request());
  if (GetTerminated()) return false;
  // A failed transfer only adds the socket error and a hint here; the reply is still parsed, so a
  // fault the blog sent shows its own text first.
  if (!whole) {
    SetStatusText(Format("LastError:%lld", static_cast<long long>(Http().Sock->LastError())) +
                  ", LastErrorDesc:" + Http().Sock->LastErrorText());
    SetStatusText(kTryExportText);
  }

  Record().SetItemText(kAnalysingText);
  // The parser polls this callback; setting stop on cancellation ends a long parse of the work
  // file early.
  codec.OnProgress = [this](Txmlrpc&, bool& stop) { stop = GetTerminated(); };
  codec.ParseResponse({}, Txmlrpc::kStructMode, workFile_);
  codec.OnProgress = nullptr;
  if (GetTerminated()) return false;
  if (codec.Fault()) {
    Fail(codec.FaultText());
    return false;
  }
  // A reply that parsed but came with an error status or cut short is not
  // the whole list: keeping it would drop the files it lacks.
  if (!whole) {
    Fail(kNoReplyText);
    return false;
  }
  // A false, a text or a lone struct is not a list of no posts: reading it
  // as one would empty the account.
  if (codec.FirstParamType() != "array") {
    Fail(kNoReplyText);
    return false;
  }

  const auto& posts = codec.Groups();
  for (const Txmlrpc::Group& post : posts) {
    if (GetTerminated()) return false;
    std::string description, postid, category, date;
    bool hasDate = false;
    for (const Txmlrecv& item : post) {
      if (EqualsNoCase(item.name, "description")) description = item.value;
      else if (EqualsNoCase(item.name, "postid")) postid = item.value;
      else if (EqualsNoCase(item.name, "categories")) category = item.value;
      else if (EqualsNoCase(item.name, "dateCreated")) {
        date = item.value;
        hasDate = true;
      }
    }
    Tfilerec rec;
    if (!MakeRecord(description, false, category, rec)) continue;
    rec.postid = postid;
    // kBlogClockAhead is subtracted from the post's date, or from the current time when the post
    // has no dateCreated.
    rec.wdate = (hasDate ? Iso8601ToDateTime(date) : NowDateTime()) - kBlogClockAhead;
    results_.push_back(std::move(rec));
  }
  // Only a reply of exactly kRecentPostCount posts raises the warning that the list may be cut.
  if (posts.size() == static_cast<std::size_t>(kRecentPostCount)) SetStatusText(kMaybeCutText);
  ReportUnknownFolders();
  codec.ClearResult();
  return Store();
}

bool Tsyncpost::SyncByTistoryExport() {
  Record().Update([](TtransrecData& d) {
    d.itemText = kReadingExportText;
    d.total = 100;
    d.current = 1;
  });
  AdminLogin();
  const TtransAccount& a = Account();
  if (!TakeSeenRows()) return false;
  const bool whole = Receive("GET", ExportAddress(exportTemplate_, a.apiurl, a.password), {});
  if (GetTerminated()) return false;
  if (!whole) {
    Fail(std::string(kExportFailedText) + " (" + std::to_string(Http().ResultCode) + " " + Http().ResultString + ")");
    return false;
  }

  Record().Update([](TtransrecData& d) {
    d.itemText = kAnalysingText;
    // Progress jumps to 20 of 100 once the file is on disk; parsing and storing cover the rest.
    d.current = 20;
  });
  std::string error;
  const bool read = TBlogExport::Read(
      workFile_,
      [this](const TBlogExportPost& post) {
        if (GetTerminated()) return false;
        Tfilerec rec;
        if (MakeRecord(post.content, true, post.category, rec)) {
          rec.postid = ExportPostId(postidTemplate_, blogid_, post.id);
          rec.wdate = UnixToDateTime(post.published);
          results_.push_back(std::move(rec));
          Record().SetItemText(Format("%lld개의 파일 찾음", static_cast<long long>(results_.size())));
        }
        return true;
      },
      error);
  // Checked before read, so a read stopped by cancellation is not reported as an unreadable file.
  if (GetTerminated()) return false;
  if (!read) {
    Fail(std::string(kExportUnreadableText) + " (" + error + ")");
    return false;
  }
  ReportUnknownFolders();
  return Store();
}

bool Tsyncpost::Store() {
  const std::int32_t count = static_cast<std::int32_t>(results_.size());
  Record().Update([count](TtransrecData& d) {
    d.current = 100;
    d.itemText = count ? Format("%lld개의 파일목록을 가져왔습니다.", count) : kNothingFoundText;
  });
  if (GetTerminated()) return false;
  try {
    // The callback turns the store's progress into total and current, and returns false to stop
    // the replace once the job is cancelled.
    const bool stored = account_.ReplaceLoginFiles(loginid_, seen_, results_, [this](int total, int done) {
      Record().Update([total, done](TtransrecData& d) {
        d.total = total;
        d.current = done;
      });
      return !GetTerminated();
    });
    return stored;
  } catch (const std::exception& e) {
    Fail(JobErrorText(&e));
    return false;
  }
}

}  // namespace mirvanel
