// A node of the folder tree: the folder's absolute id and whether its children
// have been read.
#pragma once

#include <QTreeWidgetItem>

#include "platform/shell/ShellId.h"

namespace mirvanel {

class TJamShellTreeItem : public QTreeWidgetItem {
public:
  explicit TJamShellTreeItem(const ShellId& id) : id(id) {}

  ShellId id;
  bool valid = false;  // children read
  bool isFolder = true;
  bool isHidden = false;
};

}  // namespace mirvanel
