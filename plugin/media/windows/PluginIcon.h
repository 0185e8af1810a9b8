// The plug-in's icon, for itself and every menu command.
#pragma once

#include "common/PluginRecords.h"

namespace mirvanel::fennimo {

const TPluginIcon* PluginIcon();

}  // namespace mirvanel::fennimo
