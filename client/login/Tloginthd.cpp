/*
 * Runs the login job on a BackgroundCall worker. Execute finds the account's blog into login_ and
 * result_. Then, when a notice is wanted and both a blog id and a storage post id are known, it
 * loads the storage post and sends the post's trimmed notice to the dialog's target. Cancel may
 * come from another thread at any point: it sets the flag each step checks and aborts whichever
 * request is under way.
 */
#include "client/login/Tloginthd.h"

#include "common/TextHelpers.h"
#include "common/WindowMessages.h"
#include "engine/Tintf_place.h"

namespace mirvanel {

Tloginthd::Tloginthd(Ttistory& account, TtistoryAccount login, std::string placeId, bool showNotice,
                     std::shared_ptr<MessageTarget> target, QObject* context)
    : account_(account),
      login_(std::move(login)),
      placeId_(std::move(placeId)),
      showNotice_(showNotice),
      target_(std::move(target)),
      call_(context) {}

Tloginthd::~Tloginthd() {
  if (call_.Running()) Cancel();
}

void Tloginthd::Start(std::function<void()> onFinished) {
  call_.Start([this] { Execute(); }, std::move(onFinished));
}

void Tloginthd::Cancel() {
  cancelled_ = true;
  account_.AbortRequest();
  std::lock_guard lock(placeMutex_);
  if (place_) place_->Abort();
}

void Tloginthd::Execute() {
  if (cancelled_) return;
  account_.FindUsersBlog(login_, target_.get(), result_);
  if (showNotice_ && !cancelled_ && !login_.blogid.empty() && !placeId_.empty()) FetchNotice();
}

void Tloginthd::FetchNotice() {
  Tintf_place place(TtransAccount::From(login_), {});
  {
    std::lock_guard lock(placeMutex_);
    // Checked under the lock that Cancel takes, so either Cancel finds place_ set and aborts it,
    // or this sees the flag and never starts.
    if (cancelled_) return;
    place_ = &place;
  }
  std::string body;
  const bool loaded = place.LoadPlace(placeId_, body);
  {
    std::lock_guard lock(placeMutex_);
    // Cleared under the lock before place is destroyed, so Cancel can never call Abort on a dead
    // object.
    place_ = nullptr;
  }
  // A notice that cannot be read is no reason to stop the login.
  if (!loaded || cancelled_) return;
  const std::string notice = Trim(Tintf_place::GetValue(body, "notice"));
  if (!notice.empty() && target_)
    target_->send(kMsgStorageNotice, 0, reinterpret_cast<LParam>(notice.c_str()), 0);
}

}  // namespace mirvanel
