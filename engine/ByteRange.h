// The byte range of a request to the seed server, read from its Range header
// and settled against the entry's size. Positions are inclusive, as in HTTP.
#pragma once

#include <cstdint>
#include <string_view>

namespace mirvanel {

struct RangeRequest {
  bool given = false;
  bool suffix = false;        // "bytes=-N": the last N bytes
  std::int64_t start = 0;     // may be below 0; counts as 0
  std::int64_t end = -1;      // -1: to the end
  std::int64_t suffixLength = 0;
};

// The value of a Range header. Anything but one "bytes=" range (other units,
// several ranges, text that is not a number) counts as no range.
RangeRequest ParseRangeHeader(std::string_view value);

struct RangePlan {
  int status = 200;            // 200 whole, 206 part, 416 nothing to send
  std::int64_t start = 0;
  std::int64_t end = -1;       // inclusive; -1 when the entry is empty
  std::int64_t length = 0;
  bool contentRange = false;   // announce "Content-Range: bytes start-end/size"
};

RangePlan PlanRange(const RangeRequest& range, std::int64_t size);

}  // namespace mirvanel
