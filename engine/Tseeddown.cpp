#include "engine/Tseeddown.h"

namespace mirvanel {

Tseeddown::Tseeddown() : Ttransbase(TtransAccount{}) {
  AddAbortHook([this] { client_.Abort(); });
}

Tseeddown::~Tseeddown() { Join(); }

void Tseeddown::Execute() {
  Record().SetTotal(static_cast<std::int32_t>(files_.size()));
  int errors = DownloadSeedFiles(files_, folder_, singlePath_, *this);
  for (int i = 0; i < errors; ++i) AddError();
  if (errors == 0 && Settings().c_transautodelete.load()) SetAutoRemove(true);
}

int Tseeddown::Tries() { return Settings().c_upload_fragretry.load(); }
int Tseeddown::RetrySeconds() { return Settings().c_upload_retrytime.load(); }

bool Tseeddown::AskYesNo(const std::string& question) {
  if (!Target()) return false;
  return Target()->send(kMsgQuestion, reinterpret_cast<WParam>(this), reinterpret_cast<LParam>(question.c_str()), 0) != 0;
}

void Tseeddown::OnData(std::uint8_t* data, std::int32_t count, std::int64_t position) {
  DownloadData(data, count, position);
}

void Tseeddown::StartItem(std::int32_t number, const std::string& name, std::int64_t size) {
  Record().Update([&](TtransrecData& d) {
    d.error = false;
    d.errorText.clear();
    d.current = number;
    d.itemText = name;
    d.fileSize = size;
    d.bytesDone = 0;
    d.speed = 0;
  });
}

int Tseeddown::AskExists(const std::string& path) {
  if (Settings().c_download_existnoalert.load()) return Settings().c_download_existmethod.load();
  // A window that is gone answers "skip": nothing is overwritten unasked.
  if (!Target()) return kExistSkip;
  return static_cast<int>(
      Target()->send(kMsgFileExists, reinterpret_cast<WParam>(this), reinterpret_cast<LParam>(path.c_str()), kExistSkip));
}

void Tseeddown::NotifyFileDone() {
  if (Target()) Target()->send(kMsgStatusText, reinterpret_cast<WParam>(this), 0, 0);
}

}  // namespace mirvanel
