// The reference count of an object handed across the plug-in boundary. Other
// threads (transfer threads, a plug-in's job thread) add and drop references,
// so the count is atomic and the last Release sees every earlier write.
#pragma once

#include <atomic>
#include <cstdint>

namespace mirvanel {

class RefCount {
public:
  RefCount() noexcept = default;  // starts at one: the reference its creator hands out
  RefCount(const RefCount&) = delete;
  RefCount& operator=(const RefCount&) = delete;

  std::int32_t add() noexcept { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
  // The count after the drop; 0 means the caller frees the object.
  std::int32_t drop() noexcept { return count_.fetch_sub(1, std::memory_order_acq_rel) - 1; }

private:
  std::atomic<std::int32_t> count_{1};
};

}  // namespace mirvanel
