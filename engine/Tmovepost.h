// Files stored files into another folder: each file's index post gets the
// target category. After each file, message 2028 to the main window, which
// changes the catalogue row's folder when the move went through.
#pragma once

#include "engine/Tcategory.h"
#include "engine/Tpostjob.h"

namespace mirvanel {


class Tmovepost final : public Tpostjob {
public:
  Tmovepost(TtransAccount account, std::vector<Tfilerec> files, Tcategory target)
      : Tpostjob(std::move(account), std::move(files)), target_(std::move(target)) {}
  ~Tmovepost() override { StopAndJoin(); }

  const Tcategory& TargetCategory() const noexcept { return target_; }

protected:
  std::string Operate(const Tfilerec& file) override;
  unsigned DoneMessage() const override { return kMsgMoveDone; }

private:
  const Tcategory target_;
};

}  // namespace mirvanel
