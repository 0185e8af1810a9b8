#include "plugin/javascript/core/Tjsblog.h"

namespace mirvanel {

const TPublishedClass& Tjsblog::Class() {
  static TPublishedClassOf<Tjsblog> cls("Tjsblog");
  static const bool declared = [] {
    cls.property("stopped", TPropertyKind::Boolean,
                 [](const Tjsblog& b) { return TPublishedValue(std::int64_t(b.stopped() ? 1 : 0)); });
    return true;
  }();
  (void)declared;
  return cls;
}

}  // namespace mirvanel
