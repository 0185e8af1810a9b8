// The login job: asks the blog which of the account's blogs to use and, when
// wanted, fetches the storage post's notice, on a thread of its own while the
// login dialog keeps running. It works on its own copy of the account; the
// dialog applies the result to the account object on the GUI thread, so no
// window ever sees half of a new login.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "client/login/BackgroundCall.h"
#include "engine/Ttistory.h"

class QObject;

namespace mirvanel {

class Tintf_place;

class Tloginthd {
public:
  // login: the account to try (its blog fields are found here). placeId: the
  // storage post id kept for that account ("" = none). target: the login
  // dialog's message target (blog choice, notice).
  Tloginthd(Ttistory& account, TtistoryAccount login, std::string placeId, bool showNotice,
            std::shared_ptr<MessageTarget> target, QObject* context);
  // Cancels and joins a job still running.
  ~Tloginthd();
  Tloginthd(const Tloginthd&) = delete;
  Tloginthd& operator=(const Tloginthd&) = delete;

  // onFinished runs on the context's thread once the work is done.
  void Start(std::function<void()> onFinished);
  // Any thread: the request under way ends at once.
  void Cancel();
  bool Cancelled() const { return cancelled_; }
  bool Running() const { return call_.Running(); }

  // After the end: the blog's error text ("" on success or on no choice) and
  // the account with its blog fields.
  const std::string& ResultText() const { return result_; }
  const TtistoryAccount& Login() const { return login_; }

private:
  void Execute();
  void FetchNotice();

  Ttistory& account_;
  TtistoryAccount login_;
  std::string placeId_;
  bool showNotice_;
  std::shared_ptr<MessageTarget> target_;
  std::string result_;
  std::atomic<bool> cancelled_{false};
  std::mutex placeMutex_;  // guards place_ against Cancel from the GUI thread
  Tintf_place* place_ = nullptr;
  BackgroundCall call_;
};

}  // namespace mirvanel
