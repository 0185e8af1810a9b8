// A published integer value.
#pragma once

#include <cstdint>
#include <string>

#include "plugin/javascript/core/TJSBase.h"

namespace mirvanel {

class TJSInteger : public TJSBase {
public:
  TJSInteger(TJSEngine& engine, std::int32_t value, std::string name = {}, TJSObject* parent = nullptr);

  void Attach() override;
  // The reference stays valid only as long as the wrapper does.
  const std::int32_t& get() const { return v_; }
  // Also publishes the new value, through Attach.
  void set(std::int32_t value);

private:
  std::int32_t v_;
};

}  // namespace mirvanel
