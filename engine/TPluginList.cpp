/*
 * Keeps the shared plug-in entries and hands out new plug-in references by index, checked against
 * Count.
 */
#include "engine/TPluginList.h"

namespace mirvanel {

TPluginList::~TPluginList() {
  for (auto& item : items_) item.reset();
}

ComPtr<IBasePlugin> TPluginList::GetPlugin(int index) const noexcept {
  if (index < 0 || index >= Count()) return {};
  return items_[static_cast<std::size_t>(index)]->SharePlugin();
}

}  // namespace mirvanel
