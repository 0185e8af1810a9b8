// How a stored file is cut into parts. Every size here is 64-bit: a split of
// 10 MiB times the 1200-part limit is already past 2^33 bytes.
#pragma once

#include <cstdint>

#include "common/Base64.h"

namespace mirvanel {

struct PartPlan {
  static constexpr std::int64_t kMiB = 1048576;
  // A file may have at most this many parts.
  static constexpr std::int64_t kMaxParts = 1200;

  // Bytes of a full part for a split size in MiB (below 1 counts as 1).
  static constexpr std::int64_t SplitBytes(std::int32_t splitMiB) {
    return static_cast<std::int64_t>(splitMiB < 1 ? 1 : splitMiB) * kMiB;
  }
  // The largest file that can be stored with this split.
  static constexpr std::int64_t MaxFileSize(std::int32_t splitMiB) { return SplitBytes(splitMiB) * kMaxParts; }
  static constexpr std::int64_t PartCount(std::int64_t fileSize, std::int64_t splitBytes) {
    return fileSize <= 0 ? 0 : (fileSize + splitBytes - 1) / splitBytes;
  }
  // Bytes of the part that starts at start: a full split, or what is left.
  static constexpr std::int64_t PartSize(std::int64_t fileSize, std::int64_t start, std::int64_t splitBytes) {
    return fileSize - start < splitBytes ? fileSize - start : splitBytes;
  }
  // Characters of the Base64 text of size bytes, "=" fill included.
  static constexpr std::int64_t Base64Length(std::int64_t size) { return mirvanel::Base64Length(size); }
};

}  // namespace mirvanel
