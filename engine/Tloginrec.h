// One account kept in the catalogue, as the login dialog lists it.
#pragma once

#include <cstdint>
#include <string>

namespace mirvanel {

struct Tloginrec {
  std::int32_t ID = 0;
  std::string apiurl;
  std::string loginurl;
  std::string userid;
  std::string password;         // plain text; empty when it was not saved
  std::int32_t splitsize = 6;   // part size in MiB
};

}  // namespace mirvanel
