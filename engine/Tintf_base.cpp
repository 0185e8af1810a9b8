/*
 * Sends XML-RPC requests to the account's API address and keeps the fault texts of a failed call.
 * Post retries the POST until status 200, Call reads the reply through the codec, and SetFault
 * falls back to a second parse in member mode and then to a fixed text.
 */
#include "engine/Tintf_base.h"

namespace mirvanel {

Tintf_base::Tintf_base(TtransAccount account) : account_(std::move(account)), clock_(TransferClock::Steady()) {}

Tintf_base::~Tintf_base() = default;

void Tintf_base::Post(const std::string& request) {
  for (int attempt = 0; attempt < tries_; ++attempt) {
    http_.Clear();
    http_.Reset();
    http_.Document = request;
    http_.MimeType = "text/xml";
    http_.HTTPMethod("POST", account_.apiurl);
    if (http_.ResultCode == 200) break;
    // No pause follows the last try: three tries wait at most twice for kPauseMs, and one try
    // never waits.
    if (attempt + 1 < tries_) clock_->Sleep(kPauseMs, nullptr);
  }
  response_ = http_.Document;
}

bool Tintf_base::Call(const std::string& request, int mode) {
  Post(request);
  codec_.ParseResponse(response_, mode, "");
  if (!codec_.Fault()) return true;
  SetFault();
  return false;
}

void Tintf_base::SetFault() {
  std::string code = codec_.GetValue("faultCode");
  std::string text = codec_.GetValue("faultString");
  if (code.empty() && text.empty()) {
    // Replies read one value per parameter carry a fault's members in a
    // struct that reading leaves out; read them as members.
    Txmlrpc members;
    members.ParseResponse(response_, 0, "");
    if (members.Fault()) {
      code = members.GetValue("faultCode");
      text = members.GetValue("faultString");
    }
  }
  if (code.empty() && text.empty()) text = kNoReplyText;
  SetFault(std::move(code), std::move(text));
}

void Tintf_base::SetFault(std::string code, std::string text) {
  faultCode_ = std::move(code);
  faultString_ = std::move(text);
}

}  // namespace mirvanel
