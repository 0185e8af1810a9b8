// The loaded plug-ins, in load order, as an immutable list shared by
// reference. Transfer threads keep a list while they run; a plug-in is
// released when the manager and every such holder have let go of it.
#pragma once

#include <memory>
#include <vector>

#include "engine/TPluginInfo.h"

namespace mirvanel {

class TPluginList {
public:
  using Items = std::vector<std::shared_ptr<const TPluginInfo>>;

  TPluginList() = default;
  explicit TPluginList(Items items) : items_(std::move(items)) {}
  ~TPluginList();  // lets go of the plug-ins in list order
  TPluginList(const TPluginList&) = delete;
  TPluginList& operator=(const TPluginList&) = delete;

  int Count() const noexcept { return static_cast<int>(items_.size()); }
  // A new reference to the plug-in at index, or null outside 0..Count()-1.
  ComPtr<IBasePlugin> GetPlugin(int index) const noexcept;
  const Items& items() const noexcept { return items_; }

private:
  Items items_;
};

}  // namespace mirvanel
