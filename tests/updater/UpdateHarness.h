// A program folder, a registry, an owner that answers from a script and
// recorders for started programs and opened addresses, around one update check.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "common/UpdateOwner.h"
#include "updater/UpdateServices.h"

namespace mirvanel::test {

struct ScriptedOwner {
  std::deque<bool> answers;  // an empty script answers No
  std::vector<std::string> questions;
  std::vector<std::string> notices;
  UpdateOwner record();
};

struct Recorders {
  std::map<std::string, std::string> registry;  // written values, by path
  std::vector<std::string> runs;                // started without waiting
  std::vector<std::string> waited;              // started and waited for
  std::vector<std::string> opened;
  std::vector<std::string> log;

  // Real network, recorded everything else.
  updater::UpdateServices services();
};

}  // namespace mirvanel::test
