// Icons and type names of namespace items. An icon gets an index the first
// time its kind is seen and keeps it for the life of the process, so views can
// store plain indexes as the item images. Without an icon theme named by the
// desktop (a bare X server, the offscreen platform) every file would get the
// same icon, so the cache then uses an installed freedesktop theme, chosen
// before its first icon. GUI thread only.
#pragma once

#include <QHash>
#include <QIcon>
#include <QMimeType>
#include <QString>
#include <QVector>

#include <string>

#include "platform/shell/ShellId.h"

namespace mirvanel {

class ShellIconCache {
public:
  static ShellIconCache& instance();

  int iconIndex(const ShellId& id, bool open = false);
  int folderIconIndex(bool open = false);
  // The icon of a file's kind known by its name alone (a file not on this disk).
  int fileNameIconIndex(const std::string& name);
  QIcon icon(int index) const;
  // The same icon with the arrow that marks a symbolic link.
  int linkIconIndex(int index);
  QString typeName(const ShellId& id);

private:
  ShellIconCache();
  int indexFor(const QString& key, const QIcon& icon);
  int mimeIconIndex(const QMimeType& mime);

  QHash<QString, int> byKey_;
  QVector<QIcon> icons_;
};

}  // namespace mirvanel
