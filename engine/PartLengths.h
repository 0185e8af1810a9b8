// How long each part of a stored file must be: every part but the last is as
// long as the first (the split size of the copy that stored it), the last
// holds the rest. A part that arrives shorter or longer is not the part,
// whatever the server said about it: a body without a length that the server
// cut by closing the connection looks whole to the HTTP client.
#pragma once

#include <cstddef>
#include <cstdint>

namespace mirvanel {

class PartLengths {
public:
  PartLengths(std::int64_t fileSize, std::size_t count);

  // count parts of partSize bytes (the last one shorter) hold the file.
  bool Fits(std::int64_t partSize) const;
  // The split is learnt once (from a HEAD or from the first whole part).
  void SetPartSize(std::int64_t partSize) { partSize_ = partSize; }
  bool Known() const { return partSize_ > 0; }
  std::int64_t PartSize() const { return partSize_; }
  // The length part index must have; -1 while the split is not known.
  std::int64_t Expected(std::size_t index) const;
  // Whether length bytes can be part index. While the split is unknown, a
  // length that fits teaches it.
  bool Accept(std::size_t index, std::int64_t length);

private:
  std::int64_t fileSize_;
  std::int64_t count_;
  std::int64_t partSize_ = -1;
};

}  // namespace mirvanel
