/*
 * Both accessors take the mutex; get copies under it, so no read sees half a write.
 */
#include "SettingText.h"

namespace mirvanel {

std::string SettingText::get() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return value_;
}

void SettingText::set(std::string value) {
  std::lock_guard<std::mutex> lock(mutex_);
  value_ = std::move(value);
}

}  // namespace mirvanel
