/*
 * Runs the upload job on its own thread by wrapping the job in two adapters and handing them, with
 * the file queue and split size, to UploadJob. Host serves the job's side: settings, questions and
 * messages to the target window, error counting and the progress record. Channel serves the blog's
 * side: each part as a media object, the index post and its category, and the mark on the storage
 * post. Both hold a reference to the job and live only for one Execute call. Channel builds every
 * XML-RPC request in the job's single codec and parses the reply back into it, so a result must be
 * read before the next request.
 */
#include "engine/Tupload.h"

#include "common/LocalDateText.h"
#include "engine/Tintf_place.h"
#include "engine/Txmlrpc.h"
#include "engine/UploadIndexPost.h"
#include "engine/UploadJob.h"
#include "engine/UploadPartRequest.h"

namespace mirvanel {

class Tupload::Host final : public UploadHost {
public:
  explicit Host(Tupload& job) : job_(job) {}

  bool Terminated() override { return job_.GetTerminated(); }
  bool Wait(int seconds) override { return job_.Wait(seconds); }
  // Each value is loaded from the live settings at call time, so a change made while the job runs
  // applies from the next call.
  UploadSettings Settings() override {
    const TSimpleConfig& s = job_.Settings();
    return {s.c_upload_fragretry.load(), s.c_upload_retrytime.load(), s.c_transautodelete.load()};
  }
  bool AskYesNo(const std::string& question) override {
    MessageTarget* target = job_.Target();
    // No window to ask: the cautious answer.
    return target && target->send(kMsgQuestion, reinterpret_cast<WParam>(&job_),
                                  reinterpret_cast<LParam>(question.c_str()), 0) == 1;
  }
  void Notice() override {
    if (MessageTarget* target = job_.Target()) target->send(kMsgUploadDone, reinterpret_cast<WParam>(&job_), 0, 0);
  }
  void Log(const std::string& text) override {
    if (MessageTarget* target = job_.Target())
      target->send(kMsgTransferLog, reinterpret_cast<WParam>(&job_), reinterpret_cast<LParam>(text.c_str()), 0);
  }
  void AddError() override { job_.AddError(); }
  int ErrorCount() override { return job_.ErrorCount(); }
  void SetAutoRemove() override { job_.SetAutoRemove(true); }
  std::string NowText() override { return FormatLocalDateTime(LocalNow()); }

  void SetTotal(int total) override { job_.Record().SetTotal(total); }
  // One Update clears the previous item's error, post id and part count together with the new
  // path, so a reader never sees the new name beside the old error.
  void BeginItem(int current, const std::string& path) override {
    job_.Record().Update([&](TtransrecData& d) {
      d.current = current;
      d.itemText = path;
      d.error = false;
      d.errorText.clear();
      d.postId.clear();
      d.partNumber = 0;
    });
  }
  // Restarts the speed measurement as well, so the new file's speed counts from its first block
  // rather than averaging in the last file.
  void BeginFile(std::int64_t size) override {
    job_.Record().Update([&](TtransrecData& d) {
      d.fileSize = size;
      d.bytesDone = 0;
      d.partNumber = 0;
      d.speed = 0;
    });
    job_.ResetSpeed();
  }
  // Progress goes back to the part's start, so a retried part rewinds the bar: a part starting at
  // 10 MiB resets bytesDone to 10485760.
  void BeginPart(std::int64_t start, std::int64_t size) override {
    job_.Record().Update([&](TtransrecData& d) {
      d.bytesDone = start;
      d.partSize = static_cast<std::int32_t>(size);
    });
  }
  void SetPartNumber(int parts) override { job_.Record().SetPartNumber(parts); }
  void SetPostId(const std::string& postId) override { job_.Record().SetPostId(postId); }
  void SetError(bool error, const std::string& text) override { job_.Record().SetError(error, text); }
  // Only the flag is cleared; the error or retry text stays visible.
  void ClearErrorFlag() override {
    job_.Record().Update([](TtransrecData& d) { d.error = false; });
  }


private:
  Tupload& job_;
};

class Tupload::Channel final : public UploadChannel {
public:
  explicit Channel(Tupload& job) : job_(job) {}

  // The bits member holds a placeholder; the file descriptor and range are passed alongside the
  // request. The callback reports each block to UploadData and answers false once the job is
  // terminated.
  std::string SendPart(int fd, std::int64_t start, std::int64_t size, std::int64_t fileSize,
                       std::string& address) override {
    const TtransAccount& account = job_.Account();
    Txmlrpc& codec = job_.Codec();
    codec.BeginRequest("metaWeblog.newMediaObject");
    codec.AddParam(account.blogid, kXmlString);
    codec.AddParam(account.userid, kXmlString);
    codec.AddParam(account.password, kXmlString);
    codec.AddMember("bits", kBitsPlaceholder, kXmlBase64);
    codec.AddMember("name", UploadIndexPost::RandomMediaName(), kXmlString);
    codec.EndStruct();
    codec.EndRequest();

    const auto outcome = UploadPartRequest::Post(
        job_.Http(), account.apiurl, codec.Request(), fd, start, size, fileSize,
        [this](char* text, std::size_t length, std::size_t raw) {
          job_.UploadData(reinterpret_cast<std::uint8_t*>(text), static_cast<std::int32_t>(length),
                          static_cast<std::int64_t>(raw));
          return !job_.GetTerminated();
        });
    // A changed file is reported before cancellation is checked; a terminated job returns
    // kNoReplyText without parsing the reply.
    if (outcome.body == UploadPartBody::Result::FileChanged) return kFileChanged;
    if (job_.GetTerminated()) return kNoReplyText;
    codec.ParseResponse(outcome.reply, Txmlrpc::kStructMode);
    if (codec.Fault()) return codec.FaultText();
    address = codec.GetValue("url");
    if (address.empty()) return kNoPartAddress;
    // The returned url is rewritten against the account's login address before it is stored.
    address = UploadIndexPost::RewriteAttachPath(address, account.loginurl);
    return {};
  }

  std::string NewPost(const std::string& title, const std::string& description, std::string& postId) override {
    const TtransAccount& account = job_.Account();
    Txmlrpc& codec = job_.Codec();
    codec.BeginRequest("metaWeblog.newPost");
    codec.AddParam(account.blogid, kXmlString);
    codec.AddParam(account.userid, kXmlString);
    codec.AddParam(account.password, kXmlString);
    codec.AddMember("dateCreated", DateTimeToIso8601(NowDateTime()), kXmlDateTime);
    codec.AddMember("description", description, kXmlString);
    codec.AddMember("title", title, kXmlString);
    codec.EndStruct();
    codec.AddParam("0", kXmlBoolean);
    codec.EndRequest();
    if (!Post(codec, Txmlrpc::kParamMode)) return codec.FaultText();
    // A post id is a text or a number; a false (a blog refusing without a
    // fault) would read as the id "0" of a post that does not exist.
    const std::string& kind = codec.FirstParamType();
    const bool id = kind == "string" || kind == "int" || kind == "i4";
    // A reply that is not a string or number, or has no value, leaves postId empty while still
    // returning no error; the caller sees the empty id.
    postId = !id || codec.Groups().empty() || codec.Groups()[0].empty() ? std::string() : codec.Groups()[0][0].value;
    return {};
  }

  std::string SetCategory(const std::string& postId) override {
    const TtransAccount& account = job_.Account();
    Txmlrpc& codec = job_.Codec();
    codec.BeginRequest("mt.setPostCategories");
    codec.AddParam(postId, kXmlString);
    codec.AddParam(account.userid, kXmlString);
    codec.AddParam(account.password, kXmlString);
    codec.AddMember("isPrimary", "1", kXmlBoolean);
    codec.AddMember("categoryId", job_.categoryId_, kXmlString);
    codec.AddMember("categoryName", job_.categoryName_, kXmlString);
    codec.EndArrayStruct();
    codec.EndRequest();
    if (!Post(codec, Txmlrpc::kParamMode)) return codec.FaultText();
    // Only a boolean reply other than "1" counts as a refusal; a reply of any other type without a
    // fault is accepted.
    if (codec.FirstParamType() == "boolean" && codec.GetValue("") != "1") return kRefused;
    return {};
  }

  std::string ReadMark(std::string& value) override {
    std::string body;
    if (!job_.place_->LoadPlace(job_.placePostId_, body)) return PlaceFault();
    value = Tintf_place::GetValue(body, kMarkTag);
    return {};
  }

  // Loads the whole post body, changes one value and saves it back; the first step that fails
  // returns its fault and the later steps do not run.
  std::string WriteMark(const std::string& value) override {
    std::string body;
    if (!job_.place_->LoadPlace(job_.placePostId_, body)) return PlaceFault();
    if (!job_.place_->SetValue(body, kMarkTag, value)) return PlaceFault();
    if (!job_.place_->SavePlace(job_.placePostId_, body)) return PlaceFault();
    return {};
  }

  std::string ClearMark() override {
    // The job's own storage client carries a hard cancel's abort for good: a
    // fresh one, held short, so a cancelled job still ends soon.
    Tintf_place fresh(job_.Account(), Tintf_place::PlaceIdStore{});
    // The limits keep the clearing short, as the header's time-out describes, so it ends soon even
    // after a cancel.
    fresh.SetLimits(1, kClearTimeoutMs);
    std::string body;
    if (!fresh.LoadPlace(job_.placePostId_, body)) return PlaceFault(fresh);
    if (!fresh.SetValue(body, kMarkTag, "")) return PlaceFault(fresh);
    if (!fresh.SavePlace(job_.placePostId_, body)) return PlaceFault(fresh);
    return {};
  }

private:
  static constexpr const char* kRefused = "블로그가 요청을 받아들이지 않았습니다.";

  std::string PlaceFault() const { return PlaceFault(*job_.place_); }
  static std::string PlaceFault(const Tintf_place& place) {
    // The code, when present, is put in parentheses before the text: code "4" and text "x" give
    // "(4) x".
    return place.FaultCode().empty() ? place.FaultString() : "(" + place.FaultCode() + ") " + place.FaultString();
  }

  // true when the blog answered without a fault.
  bool Post(Txmlrpc& codec, int mode) {
    // Success is judged only by the parsed reply's fault flag.
    job_.PostXmlRpc(codec.Request());
    codec.ParseResponse(job_.Response(), mode);
    return !codec.Fault();
  }

  Tupload& job_;
};

// The base is built first from a copy of account, so moving the original into place_ afterwards
// leaves the base's copy intact.
Tupload::Tupload(TtransAccount account, std::int32_t splitMiB)
    : Ttransbase(account), splitMiB_(splitMiB), place_(std::make_unique<Tintf_place>(std::move(account), Tintf_place::PlaceIdStore{})) {
  // A hard cancel also stops a storage post request in progress.
  AddAbortHook([place = place_.get()] { place->Abort(); });
}

// Execute uses place_ and queue_, so the thread is joined here, before these members are
// destroyed.
Tupload::~Tupload() { Join(); }

void Tupload::Execute() {
  Host host(*this);
  Channel channel(*this);
  // The last argument tells UploadJob whether a storage post was set, that is, whether the mark
  // steps apply.
  UploadJob(host, channel, queue_, splitMiB_, !placePostId_.empty()).Run();
}

}  // namespace mirvanel
