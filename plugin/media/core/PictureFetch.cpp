/*
 * Runs one GET per object on a worker thread that the constructor starts. Run records the outcome
 * and body before it calls done, and the destructor aborts and joins.
 */
#include "plugin/media/core/PictureFetch.h"

namespace mirvanel::fennimo {

PictureFetch::PictureFetch(std::string url, std::int64_t limit, std::function<void()> done)
    : url_(std::move(url)), limit_(limit), done_(std::move(done)) {
  // Started in the body, after every member the worker touches has been built.
  worker_ = std::thread([this] { Run(); });
}

PictureFetch::~PictureFetch() {
  Abort();
  if (worker_.joinable()) worker_.join();
}

void PictureFetch::Abort() {
  aborted_ = true;
  http_.Abort();
}

void PictureFetch::Run() {
  bool overLimit = false;
  bool badStatus = false;
  http_.BodyToCaller = true;  // every body form arrives through the socket's callback only
  // Both handlers hold Run's locals by reference, so they may fire only while HTTPMethod is under
  // way.
  http_.OnHeadersReceived = [&](HttpClientCore& sender) {
    if (sender.ResultCode != 200) {
      badStatus = true;
      sender.Abort();
    }
  };
  http_.Sock->OnDataReceived = [&](net::TcpSocket& sock, const char* data, std::int64_t length) {
    if (overLimit || badStatus) return;
    // A chunk that would pass the limit drops everything kept so far and stops the socket; later
    // chunks are ignored.
    if (std::int64_t(body_.size()) + length > limit_) {
      overLimit = true;
      body_.clear();
      sock.Abort();
      return;
    }
    body_.append(data, size_t(length));
  };
  if (aborted_) http_.Abort();  // an abort before the socket was in use
  bool exchanged = http_.HTTPMethod("GET", url_);
  // The first matching case wins, so an abort is reported even when the status was also bad. With
  // the default limit, 268435456 >> 20 shows as 256 MiB.
  if (aborted_) {
    error_ = "Aborted";
  } else if (badStatus) {
    error_ = "HTTP " + std::to_string(http_.ResultCode) + " " + http_.ResultString;
  } else if (overLimit) {
    error_ = "The picture is larger than " + std::to_string(limit_ >> 20) + " MiB";
  } else if (!exchanged) {
    std::string text = http_.Sock->LastErrorText();
    error_ = text.empty() ? "Could not download the picture" : text;
  } else {
    ok_ = true;
  }
  if (!ok_) body_.clear();
  done_();
}

}  // namespace mirvanel::fennimo
