#include "engine/Tseeddown.h"

#include "engine/SeedPartSource.h"

namespace mirvanel {

Tseeddown::Tseeddown() : Tdownload(TtransAccount{}) {
  AddAbortHook([this] { client_.Abort(); });
}

// The thread uses client_: it ends before the client goes.
Tseeddown::~Tseeddown() { Join(); }

std::unique_ptr<DownloadChannel> Tseeddown::MakeChannel() { return std::make_unique<SeedPartSource>(client_); }

}  // namespace mirvanel
