// One stored file as the catalogue, the transfer threads and the file list see it.
#pragma once

#include <cstdint>
#include <string>

namespace mirvanel {

// Days since 1899-12-30 in local wall-clock time; the fraction is the time of day.
using TDateTime = double;

struct Tfilerec {
  std::int32_t ID = 0;       // catalogue row id
  std::string filename;      // UTF-8
  std::int64_t size = 0;     // bytes
  TDateTime wdate = 0;
  std::string categoryid;    // folder (blog category) id, "0" = the blog's root
  std::string postid;        // id of the file's index post
  std::int32_t rcount = 0;   // number of parts
};

}  // namespace mirvanel
