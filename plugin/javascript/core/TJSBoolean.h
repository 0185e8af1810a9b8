// A published boolean value.
#pragma once

#include <string>

#include "plugin/javascript/core/TJSBase.h"

namespace mirvanel {

// A wrapper whose script value mirrors v_; with an empty name it is only held, never published,
// since CanPublish needs a name.
class TJSBoolean : public TJSBase {
public:
  TJSBoolean(TJSEngine& engine, bool value, std::string name = {}, TJSObject* parent = nullptr);

  void Attach() override;
  const bool& get() const { return v_; }
  void set(bool value);

private:
  bool v_;
};

}  // namespace mirvanel
