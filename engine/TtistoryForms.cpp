// The account's work on the blog beyond its XML-RPC calls: the admin login,
// the category page that makes, moves, renames and deletes folders, post
// pages, the part addresses of a stored file and the rename of a stored file.
// All of it runs on the GUI thread, one request at a time on the account's
// client (requestMutex_), never holding the catalogue lock while talking.
#include "common/FieldScrambler.h"
#include "common/TextHelpers.h"
#include "engine/CategoryForm.h"
#include "engine/IndexHeader.h"
#include "engine/PartAddresses.h"
#include "engine/TSimpleConfig.h"
#include "engine/Ttistory.h"
#include "platform/TextCodec.h"

namespace mirvanel {
namespace {

constexpr const char* kFormType = "application/x-www-form-urlencoded";

// A reply that is no fault but the boolean false: the blog did not do it.
bool AnsweredFalse(const Txmlrpc& xml) {
  if (xml.Fault() || xml.Groups().size() != 1 || xml.Groups().front().empty()) return false;
  const std::string& v = xml.Groups().front().front().value;
  return v == "0" || EqualsNoCase(v, "false");
}

// The index post body with a new header: the same size and part count, the
// new name (code page 949 when it converts without loss, as every copy of the
// program reads), and everything after the old header kept byte for byte.
std::string RenamedDescription(const std::string& description, const IndexHeader& header, const std::string& name) {
  const std::string plain = "[::FILES::] " + std::to_string(header.size) + "-" + std::to_string(header.parts) + "-" +
                            ToExchangeText(name);
  std::string out = "<value>" + EncryptStr(plain, kScrambleKey) + "</value>";
  const std::size_t end = FindNoCase(description, "</value>");
  if (end != std::string::npos) out += description.substr(end + 8);
  return out;
}

}  // namespace

// The lookup of part addresses seen from the account object: its own client
// for the post, the admin login and the post's page.
class Ttistory::PartSource final : public PartAddressSource {
public:
  explicit PartSource(Ttistory& account) : account_(account) {}
  std::string GetPost(const std::string& postid, std::string& description, std::string& link) override {
    std::string error;
    std::lock_guard lock(account_.requestMutex_);
    account_.http_.Sock->ResetAbort();
    if (!account_.GetPostLocked(postid, error)) return error;
    description = account_.xml_.GetValue("description");
    link = account_.xml_.GetValue("link");
    return {};
  }
  void AdminLogin() override { account_.AdminLogin(); }
  std::string GetPage(const std::string& address) override {
    std::string text;
    account_.GetPage(address, text);
    return text;
  }
  bool CheckFileLink() const override { return TSimpleConfig::Instance().c_checkfilelink; }

private:
  Ttistory& account_;
};

void Ttistory::SetClock(std::shared_ptr<TransferClock> clock) {
  std::lock_guard lock(requestMutex_);
  clock_ = std::move(clock);
}

void Ttistory::ForgetAdminLogin() {
  std::lock_guard lock(requestMutex_);
  adminLogin_.Forget();
}

bool Ttistory::AdminLoginLocked() {
  const TtistoryAccount a = Account();
  TransferClock& clock = clock_ ? *clock_ : *TransferClock::Steady();
  TAdminLogin::Steps steps;
  steps.post = [this, &a](const std::string& body) {
    http_.Clear();
    http_.Reset();
    http_.Document = body;
    http_.MimeType = kFormType;
    http_.HTTPMethod("POST", a.loginurl);
    response_ = http_.Document;
    return static_cast<int>(http_.ResultCode);
  };
  // The account object tries again at once; the GUI thread is waiting.
  return adminLogin_.Run(clock.NowMs(), a.userid, a.password, steps);
}

bool Ttistory::AdminLogin() {
  std::lock_guard lock(requestMutex_);
  http_.Sock->ResetAbort();
  return AdminLoginLocked();
}

bool Ttistory::PostCategoryForm(const std::string& body) {
  const std::string address = CategoryForm::Address(Account().loginurl);
  std::lock_guard lock(requestMutex_);
  http_.Sock->ResetAbort();
  // A failed login shows as the form's own failure.
  AdminLoginLocked();
  http_.Clear();
  http_.Reset();
  http_.Document = body;
  http_.MimeType = kFormType;
  http_.HTTPMethod("POST", address);
  response_ = http_.Document;
  return http_.ResultCode == 200;
}

bool Ttistory::AddCategory(const std::string& parentId, const std::string& name) {
  return PostCategoryForm(CategoryForm::AddBody(parentId, name));
}

bool Ttistory::MoveCategory(const std::string& id, const std::string& name, const std::string& direction) {
  return PostCategoryForm(CategoryForm::MoveBody(direction, id, name));
}

bool Ttistory::RenameCategory(const std::string& id, const std::string& newName) {
  return PostCategoryForm(CategoryForm::RenameBody(id, newName));
}

bool Ttistory::DeleteCategory(const std::string& id) {
  if (!PostCategoryForm(CategoryForm::DeleteBody(id))) return false;
  MoveCategoryFilesToRoot(id);
  return true;
}

bool Ttistory::GetPageLocked(const std::string& address, std::string& text) {
  bool ok = false;
  for (int attempt = 0; attempt < 2 && !ok; ++attempt) {
    http_.Clear();
    http_.Reset();
    http_.HTTPMethod("GET", address);
    ok = http_.ResultCode == 200;
    if (http_.Sock->Aborted()) break;
  }
  response_ = http_.Document;
  text = response_;
  return ok;
}

bool Ttistory::GetPage(const std::string& address, std::string& text) {
  std::lock_guard lock(requestMutex_);
  http_.Sock->ResetAbort();
  return GetPageLocked(address, text);
}

bool Ttistory::GetPostLocked(const std::string& postid, std::string& error) {
  const TtistoryAccount a = Account();
  xml_.BeginRequest("metaWeblog.getPost");
  xml_.AddParam(postid, kXmlString);
  xml_.AddParam(a.userid, kXmlString);
  xml_.AddParam(a.password, kXmlString);
  xml_.EndRequest();
  PostLocked(a.apiurl, xml_.Request());
  xml_.ParseResponse(response_, Txmlrpc::kStructMode);
  if (xml_.Fault()) {
    error = xml_.FaultText();
    return false;
  }
  return true;
}

void Ttistory::GetPostLink(const std::string& postid, std::string& link, std::string& error) {
  error.clear();
  std::lock_guard lock(requestMutex_);
  http_.Sock->ResetAbort();
  if (GetPostLocked(postid, error)) link = xml_.GetValue("link");
}

void Ttistory::GetFileParts(const std::string& postid, std::vector<std::string>& list, std::string& error,
                            bool& fromList) {
  PartSource source(*this);
  error = mirvanel::GetPartAddresses(source, postid, list, fromList);
}

void Ttistory::RenameFile(Tfilerec& rec, const std::string& newName, std::string& error, bool keepDate,
                          bool uploadRunning) {
  error.clear();
  if (uploadRunning) {
    error = kRenameWhileUploadText;
    return;
  }
  const TtistoryAccount a = Account();
  std::string dateCreated;
  TDateTime wdate = rec.wdate;
  {
    std::lock_guard lock(requestMutex_);
    http_.Sock->ResetAbort();
    if (!GetPostLocked(rec.postid, error)) return;
    if (xml_.Groups().size() != 1) {
      error = kBadIndexPostText;
      return;
    }
    const std::string description = xml_.GetValue("description");
    // A post that does not say stays unpublished.
    const std::string published = xml_.GetValue("publish");
    const std::string publish = published == "1" || EqualsNoCase(published, "true") ? "1" : "0";
    // Sent back as the program wrote it: the blog answers it nine hours
    // ahead, and taking that answer as the date would move the post.
    dateCreated = xml_.GetValue("dateCreated");
    if (!dateCreated.empty()) dateCreated = DateTimeToIso8601(Iso8601ToDateTime(dateCreated) - kBlogClockAhead);
    if (!keepDate) {
      wdate = NowDateTime();
      dateCreated = DateTimeToIso8601(wdate);
    }

    const std::string headerBytes = IndexHeaderBytes(description);
    if (!IsIndexHeader(headerBytes)) {
      error = kBadIndexPostText;
      return;
    }
    const IndexHeader header = ParseIndexHeader(headerBytes, false);
    if (!header.valid()) {
      error = kBadIndexPostText;
      return;
    }

    xml_.BeginRequest("metaWeblog.editPost");
    xml_.AddParam(rec.postid, kXmlString);
    xml_.AddParam(a.userid, kXmlString);
    xml_.AddParam(a.password, kXmlString);
    xml_.AddMember("dateCreated", dateCreated, kXmlDateTime);
    xml_.AddMember("description", RenamedDescription(description, header, newName), kXmlString);
    xml_.AddMember("title", newName, kXmlString);
    xml_.EndStruct();
    xml_.AddParam(publish, kXmlBoolean);
    xml_.EndRequest();
    PostLocked(a.apiurl, xml_.Request());
    xml_.ParseResponse(response_, Txmlrpc::kParamMode);
    if (xml_.Fault()) {
      error = xml_.FaultText();
      return;
    }
    if (AnsweredFalse(xml_)) {
      error = kRefusedText;
      return;
    }
  }
  // Only what the blog took reaches the catalogue.
  RenameFileRow(rec.ID, newName, wdate);
  rec.filename = newName;
  rec.wdate = wdate;
}

}  // namespace mirvanel
