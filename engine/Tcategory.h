// One blog category, which the program shows as a folder.
#pragma once

#include <string>

namespace mirvanel {

struct Tcategory {
  std::string name;
  std::string id;  // "0" = the blog itself (root folder)
};

}  // namespace mirvanel
