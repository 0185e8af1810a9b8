// A published string value (UTF-8 on the native side).
#pragma once

#include <string>

#include "plugin/javascript/core/TJSBase.h"

namespace mirvanel {

class TJSString : public TJSBase {
public:
  TJSString(TJSEngine& engine, std::string value, std::string name = {}, TJSObject* parent = nullptr);

  void Attach() override;
  const std::string& get() const { return v_; }
  void set(std::string value);

private:
  std::string v_;
};

}  // namespace mirvanel
