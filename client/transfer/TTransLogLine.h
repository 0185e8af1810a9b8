// One log line of a transfer, shown as a child row under it.
#pragma once

#include <cstdint>

#include <QString>

namespace mirvanel {

struct TTransLogLine {
  enum Kind : std::uint8_t { Plain = 0, Error = 1, Done = 2 };
  QString Text;
  std::uint8_t Kind = Plain;
};

}  // namespace mirvanel
