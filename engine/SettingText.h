// A text setting that worker threads read while the GUI thread may change it.
#pragma once

#include <mutex>
#include <string>

namespace mirvanel {

class SettingText {
public:
  SettingText() = default;
  SettingText(const SettingText&) = delete;
  SettingText& operator=(const SettingText&) = delete;

  // A copy: the caller keeps it however long it needs.
  std::string get() const;
  void set(std::string value);

  operator std::string() const { return get(); }
  SettingText& operator=(std::string value) {
    set(std::move(value));
    return *this;
  }

private:
  mutable std::mutex mutex_;
  std::string value_;
};

}  // namespace mirvanel
