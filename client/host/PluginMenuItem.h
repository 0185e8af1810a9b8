// The plug-ins' items in the host's menus. Each item is an action with a menu
// of its own as its handle: the plug-in gets the handle and may add items
// under it later, and the handle becomes the action's sub-menu once it holds
// an item (until then the action stays a plain command).
#pragma once

#include <optional>
#include <vector>

#include <QIcon>
#include <QKeySequence>

#include "common/PluginRecords.h"

class QAction;
class QMenu;

namespace mirvanel {

// Where a handle lies in the menus.
struct PluginMenuPlace {
  QMenu* handle = nullptr;        // the root menu, or the item's own menu
  QAction* item = nullptr;        // the item the handle belongs to; null for a root
  QMenu* container = nullptr;     // the menu that shows item; null for a root
  QAction* containerItem = nullptr;  // the item whose handle container is; null when it is a root
};

// Depth first through each root in turn; the roots themselves count. Only
// compares addresses, so a stale or foreign handle is never touched.
std::optional<PluginMenuPlace> FindPluginMenu(const std::vector<QMenu*>& roots, const QMenu* handle);

// The handle of a plug-in item; null for any other action.
QMenu* PluginItemHandle(const QAction* item);
void SetPluginItemHandle(QAction* item, QMenu* handle);

// Every plug-in item below menu, sub-items included, depth first.
std::vector<QAction*> PluginItemsBelow(const QMenu* menu);

// "ctrl+j", "Shift+F5"; an empty or unknown text gives no shortcut.
QKeySequence ShortcutFromText(const char* text);
// The record's icon drawn at 16 x 16; a null icon or a nonsense size gives none.
QIcon MenuIcon(const TPluginIcon* icon);

}  // namespace mirvanel
