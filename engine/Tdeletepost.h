// Deletes stored files from the blog: each file's index post goes, its parts
// (media objects) stay. After each file, message 2027 to the main window,
// which removes the catalogue row when the file went.
#pragma once

#include "engine/Tpostjob.h"

namespace mirvanel {


class Tdeletepost final : public Tpostjob {
public:
  Tdeletepost(TtransAccount account, std::vector<Tfilerec> files) : Tpostjob(std::move(account), std::move(files)) {}

protected:
  std::string Operate(const Tfilerec& file) override;
  unsigned DoneMessage() const override { return kMsgDeleteDone; }
};

}  // namespace mirvanel
