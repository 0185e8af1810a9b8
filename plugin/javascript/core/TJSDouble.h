// A published double value.
#pragma once

#include <string>

#include "plugin/javascript/core/TJSBase.h"

namespace mirvanel {

class TJSDouble : public TJSBase {
public:
  TJSDouble(TJSEngine& engine, double value, std::string name = {}, TJSObject* parent = nullptr);

  void Attach() override;
  const double& get() const { return v_; }
  void set(double value);

private:
  double v_;
};

}  // namespace mirvanel
