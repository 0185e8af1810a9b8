/*
 * Runs the seed writer on the job's thread and acts as its host: progress and names go to the
 * transfer record, part lookups and attachment addresses to the blog session. A user seed holds
 * Result at 1 while it runs and resets it to 0 if cancelled; a finished user seed sends
 * kMsgSeedWritten.
 */
#include "engine/Tseedwrite.h"

namespace mirvanel {

Tseedwrite::Tseedwrite(TtransAccount account) : Ttransbase(std::move(account)) {}

Tseedwrite::~Tseedwrite() { Join(); }

void Tseedwrite::Execute() {
  // Set before writing, so a reader of Result sees a user seed in progress.
  if (!request_.preview) result_.store(1);
  Record().SetError(false, "");
  SeedWriteOutcome outcome = WriteSeed(request_, *this);
  // A failure counts an error but still reaches the written message unless the job was cancelled.
  if (outcome == SeedWriteOutcome::Failed) AddError();
  if (outcome == SeedWriteOutcome::Cancelled || GetTerminated()) {
    // Nothing was saved: the seed goes to disk in one rename at the end.
    if (!request_.preview) result_.store(0);
    return;
  }
  if (!request_.preview && Target()) Target()->send(kMsgSeedWritten, reinterpret_cast<WParam>(this), 0, 0);
}

void Tseedwrite::SetProgressTotal(std::int64_t total) {
  Record().Update([&](TtransrecData& d) {
    d.total = static_cast<std::int32_t>(total);
    d.current = 0;
  });
}

void Tseedwrite::AddProgress(std::int64_t done) {
  Record().Update([&](TtransrecData& d) { d.current += static_cast<std::int32_t>(done); });
}

std::string Tseedwrite::LookUpParts(const SeedSourceFile& file, std::vector<std::string>& addresses,
                                    bool& fromFileLinks) {
  return GetPartAddresses(file.postId, addresses, fromFileLinks);
}

bool Tseedwrite::ResolveAttachment(const std::string& mark, std::string& address) {
  address = mark;
  return ResolveAttachmentUrl(Http(), address);
}

void Tseedwrite::SendPreviewNotice(const std::string& text) {
  if (Target()) Target()->send(kMsgBalloon, reinterpret_cast<WParam>(text.c_str()), 2, 0);
  // The notice cancels the job, so Execute returns without sending the written message.
  Cancel(true);
}

}  // namespace mirvanel
