#include "engine/Tpostjob.h"

#include "common/TextHelpers.h"

namespace mirvanel {

Tpostjob::Tpostjob(TtransAccount account, std::vector<Tfilerec> files)
    : Ttransbase(std::move(account)), files_(std::move(files)) {}

// Execute reads files_ and current_: the thread ends before they go.
Tpostjob::~Tpostjob() { StopAndJoin(); }

void Tpostjob::StopAndJoin() {
  if (Started() && !Finished()) Cancel(false);
  Join();
}

Tfilerec Tpostjob::CurrentFile() const {
  std::lock_guard lock(currentMutex_);
  return current_;
}

void Tpostjob::Execute() {
  Record().SetTotal(static_cast<std::int32_t>(files_.size()));
  for (std::size_t i = 0; i < files_.size(); ++i) {
    // A cancel lands between files: the file in work is finished and reported.
    if (GetTerminated()) break;
    const Tfilerec& file = files_[i];
    {
      std::lock_guard lock(currentMutex_);
      current_ = file;
    }
    Record().Update([&](TtransrecData& d) {
      d.current = static_cast<std::int32_t>(i + 1);
      d.error = false;
      d.errorText.clear();
      d.itemText = file.filename;
    });
    const std::string error = Operate(file);
    if (!error.empty()) {
      Record().SetError(true, error);
      AddError();
    }
    if (MessageTarget* target = Target()) target->send(DoneMessage(), reinterpret_cast<WParam>(this), 0, 0);
  }
}

std::string Tpostjob::ReadBooleanReply() {
  // Parameter mode keeps the answer itself; a fault is read in full either way.
  Codec().ParseResponse(Response(), Txmlrpc::kParamMode);
  if (Codec().Fault()) return Codec().FaultText();
  const auto& groups = Codec().Groups();
  if (groups.size() == 1 && !groups.front().empty()) {
    const std::string& v = groups.front().front().value;
    if (v == "0" || EqualsNoCase(v, "false")) return kRefusedText;
  }
  return {};
}

}  // namespace mirvanel
