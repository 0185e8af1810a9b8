#include "engine/PartLengths.h"

namespace mirvanel {

PartLengths::PartLengths(std::int64_t fileSize, std::size_t count)
    : fileSize_(fileSize), count_(static_cast<std::int64_t>(count)) {
  // A file of one part is that part.
  if (count_ == 1 && fileSize_ > 0) partSize_ = fileSize_;
}

bool PartLengths::Fits(std::int64_t partSize) const {
  if (partSize <= 0 || count_ <= 0 || fileSize_ <= 0) return false;
  if (count_ == 1) return partSize == fileSize_;
  // (count - 1) whole parts leave at least one byte and at most one part.
  const std::int64_t whole = count_ - 1;
  if (partSize > (fileSize_ - 1) / whole) return false;
  return fileSize_ - whole * partSize <= partSize;
}

std::int64_t PartLengths::Expected(std::size_t index) const {
  const std::int64_t i = static_cast<std::int64_t>(index);
  if (!Known() || i >= count_) return -1;
  return i + 1 < count_ ? partSize_ : fileSize_ - (count_ - 1) * partSize_;
}

bool PartLengths::Accept(std::size_t index, std::int64_t length) {
  const std::int64_t i = static_cast<std::int64_t>(index);
  if (length <= 0 || i >= count_) return false;
  if (Known()) return length == Expected(index);
  if (i + 1 < count_) {
    if (!Fits(length)) return false;
    partSize_ = length;
    return true;
  }
  // Only the last part seen so far: the others share what it leaves.
  const std::int64_t rest = fileSize_ - length;
  if (rest <= 0 || rest % (count_ - 1) != 0 || !Fits(rest / (count_ - 1))) return false;
  partSize_ = rest / (count_ - 1);
  return true;
}

}  // namespace mirvanel
