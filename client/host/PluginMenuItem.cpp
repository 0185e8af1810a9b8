/*
 * Finds, tags and lists plug-in menu items by the handle menu stored in each action's dynamic
 * property, and turns plug-in shortcut texts and icon records into Qt values. Search and Collect
 * recurse only through actions that carry a handle, so ordinary host actions and their sub-menus
 * are skipped.
 */
#include "client/host/PluginMenuItem.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QVariant>

namespace mirvanel {

namespace {

constexpr char kHandleProperty[] = "mirvanelPluginHandle";
constexpr int kIconSide = 16;
constexpr int kIconMaxSide = 1024;  // anything larger is taken as a broken record

// menuItem is the action whose handle menu is, so a match records it as containerItem; each
// recursion passes the current action as the next level's menuItem.
bool Search(QMenu* menu, QAction* menuItem, const QMenu* handle, PluginMenuPlace& found) {
  for (QAction* action : menu->actions()) {
    QMenu* own = PluginItemHandle(action);
    if (!own) continue;
    if (own == handle) {
      found = {own, action, menu, menuItem};
      return true;
    }
    if (Search(own, action, handle, found)) return true;
  }
  return false;
}

void Collect(const QMenu* menu, std::vector<QAction*>& items) {
  for (QAction* action : menu->actions()) {
    if (QMenu* own = PluginItemHandle(action)) {
      items.push_back(action);
      Collect(own, items);
    }
  }
}

}  // namespace

std::optional<PluginMenuPlace> FindPluginMenu(const std::vector<QMenu*>& roots, const QMenu* handle) {
  if (!handle) return std::nullopt;
  for (QMenu* root : roots) {
    if (!root) continue;
    // A root matches itself and has no item, container or container item.
    if (root == handle) return PluginMenuPlace{root, nullptr, nullptr, nullptr};
    PluginMenuPlace found;
    if (Search(root, nullptr, handle, found)) return found;
  }
  return std::nullopt;
}

QMenu* PluginItemHandle(const QAction* item) {
  if (!item) return nullptr;
  // A missing property, or an object that is not a QMenu, converts to null.
  return qobject_cast<QMenu*>(item->property(kHandleProperty).value<QObject*>());
}

void SetPluginItemHandle(QAction* item, QMenu* handle) {
  item->setProperty(kHandleProperty, QVariant::fromValue(static_cast<QObject*>(handle)));
}

std::vector<QAction*> PluginItemsBelow(const QMenu* menu) {
  std::vector<QAction*> items;
  if (menu) Collect(menu, items);
  return items;
}

QKeySequence ShortcutFromText(const char* text) {
  if (!text || !*text) return {};
  QKeySequence sequence = QKeySequence::fromString(QString::fromUtf8(text), QKeySequence::PortableText);
  // One key only, as a menu item carries one shortcut.
  return sequence.isEmpty() ? QKeySequence() : QKeySequence(sequence[0]);
}

QIcon MenuIcon(const TPluginIcon* icon) {
  if (!icon || !icon->pixels || icon->width <= 0 || icon->height <= 0 || icon->width > kIconMaxSide ||
      icon->height > kIconMaxSide)
    return {};
  // Each row is width * 4 bytes, four per ARGB pixel; e.g. a 32 x 32 icon has a 128-byte stride,
  // and the 1024 limit bounds the whole buffer read to 1024 * 1024 * 4 bytes.
  const QImage image(reinterpret_cast<const uchar*>(icon->pixels), icon->width, icon->height, icon->width * 4,
                     QImage::Format_ARGB32);
  // A deep copy first: the icon must not go on pointing at the plug-in's pixels.
  return QIcon(QPixmap::fromImage(
      image.copy().scaled(kIconSide, kIconSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

}  // namespace mirvanel
