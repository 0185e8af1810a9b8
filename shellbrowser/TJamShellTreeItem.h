// A node of the folder tree: the folder's absolute id and whether its children
// have been read.
#pragma once

#include <QTreeWidgetItem>

#include "platform/shell/ShellId.h"

namespace mirvanel {

class TJamShellTreeItem : public QTreeWidgetItem {
public:
  explicit TJamShellTreeItem(const ShellId& id) : id(id) {}

  // The tree's order: folders first, then by name ignoring case, then by bytes.
  bool operator<(const QTreeWidgetItem& other) const override {
    const auto& o = static_cast<const TJamShellTreeItem&>(other);
    if (isFolder != o.isFolder) return isFolder;
    const int r = text(0).compare(o.text(0), Qt::CaseInsensitive);
    return r != 0 ? r < 0 : id.last() < o.id.last();
  }

  ShellId id;
  bool valid = false;  // children read
  bool isFolder = true;
  bool isHidden = false;
};

}  // namespace mirvanel
