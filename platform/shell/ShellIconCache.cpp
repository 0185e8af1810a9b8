/*
 * Maps namespace items to small integer icon indexes and to type names. Each lookup builds a
 * string key: a fixed word for a virtual item, "folder" or "folder-open", "mime:<type>" or
 * "link:<index>". indexFor returns the index already stored for that key or appends the icon.
 * icons_ only grows, so a handed-out index stays valid. The singleton's constructor may choose an
 * icon theme before any icon is looked up. Item kinds come from ShellNamespace::Info and file
 * types from the MIME database, matched by extension.
 */
#include "platform/shell/ShellIconCache.h"

#include <QFileIconProvider>
#include <QMimeDatabase>
#include <QPainter>
#include <QStyle>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "platform/shell/ShellNamespace.h"

namespace mirvanel {

namespace {

QMimeType MimeOf(const ShellId& id, const ShellItemInfo& info) {
  static QMimeDatabase db;
  if (info.isFolder) return db.mimeTypeForName("inode/directory");
  // By name only: reading file contents here would stall the window thread.
  return db.mimeTypeForFile(QString::fromStdString(ShellNamespace::Utf8Lossy(id.last())), QMimeDatabase::MatchExtension);
}

}  // namespace

ShellIconCache::ShellIconCache() {
  const QString named = QIcon::themeName();
  // A theme named by the desktop, other than "hicolor", is kept as it is.
  if (!named.isEmpty() && named != QLatin1String("hicolor")) return;
  QStringList paths = QIcon::themeSearchPaths();
  // Adds every "icons" folder under the XDG data directories to the search paths, each once.
  for (const QString& dir : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                                      QStandardPaths::LocateDirectory))
    if (!paths.contains(QDir::cleanPath(dir))) paths << QDir::cleanPath(dir);
  QIcon::setThemeSearchPaths(paths);
  // The first of these names with an index.theme in any search path becomes the theme; with none
  // found, the theme stays unset.
  for (const char* theme : {"Adwaita", "breeze", "oxygen", "gnome"}) {
    for (const QString& dir : paths) {
      if (QFileInfo::exists(dir + QLatin1Char('/') + QLatin1String(theme) + QStringLiteral("/index.theme"))) {
        QIcon::setThemeName(QString::fromLatin1(theme));
        return;
      }
    }
  }
}

ShellIconCache& ShellIconCache::instance() {
  static ShellIconCache cache;
  return cache;
}

int ShellIconCache::indexFor(const QString& key, const QIcon& icon) {
  auto it = byKey_.find(key);
  // The first icon stored under a key wins; a later call with a different icon for the same key
  // gets the old index.
  if (it != byKey_.end()) return *it;
  // The index is the vector position, so icons_ and byKey_ must grow together.
  int index = icons_.size();
  icons_.push_back(icon);
  byKey_.insert(key, index);
  return index;
}

int ShellIconCache::folderIconIndex(bool open) {
  static QFileIconProvider provider;
  QIcon icon = provider.icon(QFileIconProvider::Folder);
  // The open picture comes from the style only when an application object exists; otherwise the
  // closed picture is stored under the open key.
  if (open && qApp) icon = QApplication::style()->standardIcon(QStyle::SP_DirOpenIcon);
  return indexFor(open ? "folder-open" : "folder", icon);
}

int ShellIconCache::iconIndex(const ShellId& id, bool open) {
  static QFileIconProvider provider;
  if (id.isDesktop()) return indexFor("desktop", provider.icon(QFileIconProvider::Desktop));
  if (id.isComputer()) return indexFor("computer", provider.icon(QFileIconProvider::Computer));
  // Desktop and Computer are handled above, so a one-segment id here is Home.
  if (id.items.size() == 1) return indexFor("home", QApplication::style()->standardIcon(QStyle::SP_DirHomeIcon));
  // A volume under Computer gets the drive icon without touching its disk.
  if (id.items.size() == 2 && id.items[0] == ShellId::kComputer)
    return indexFor("drive", provider.icon(QFileIconProvider::Drive));
  ShellItemInfo info = ShellNamespace::Info(id);
  if (info.isFolder) return folderIconIndex(open);
  return mimeIconIndex(MimeOf(id, info));
}

int ShellIconCache::fileNameIconIndex(const std::string& name) {
  static QMimeDatabase db;
  return mimeIconIndex(db.mimeTypeForFile(QString::fromStdString(ShellNamespace::Utf8Lossy(name)),
                                          QMimeDatabase::MatchExtension));
}

int ShellIconCache::mimeIconIndex(const QMimeType& mime) {
  static QFileIconProvider provider;
  QIcon icon = QIcon::fromTheme(mime.iconName());
  if (icon.isNull()) icon = QIcon::fromTheme(mime.genericIconName());
  if (icon.isNull()) icon = provider.icon(QFileIconProvider::File);
  return indexFor("mime:" + mime.name(), icon);
}

int ShellIconCache::linkIconIndex(int index) {
  // Keyed by the base index, so each base icon is overlaid only once.
  const QString key = "link:" + QString::number(index);
  auto it = byKey_.find(key);
  if (it != byKey_.end()) return *it;
  QIcon linked;
  for (int extent : {16, 32, 48}) {
    QPixmap p = icon(index).pixmap(extent, extent);
    if (p.isNull()) continue;
    QPainter g(&p);
    // The badge side is half the extent less one, at least 7: 7, 15 and 23 pixels for 16, 32 and
    // 48.
    const int s = std::max(7, extent / 2 - 1);
    QRect box(0, extent - s, s, s);
    g.fillRect(box, Qt::white);
    g.setPen(QPen(Qt::black, 1));
    g.drawRect(box.adjusted(0, 0, -1, -1));
    g.setRenderHint(QPainter::Antialiasing);
    // An arrow runs from the badge's lower left to its upper right, and the next two lines draw
    // its head.
    g.drawLine(box.left() + 2, box.bottom() - 2, box.right() - 2, box.top() + 2);
    g.drawLine(box.right() - 2, box.top() + 2, box.right() - 2, box.top() + s / 2);
    g.drawLine(box.right() - 2, box.top() + 2, box.right() - s / 2, box.top() + 2);
    linked.addPixmap(p);
  }
  return indexFor(key, linked);
}

QIcon ShellIconCache::icon(int index) const {
  // Any index outside the stored range gives a null icon.
  return index >= 0 && index < icons_.size() ? icons_[index] : QIcon();
}

QString ShellIconCache::typeName(const ShellId& id) {
  if (id.isDesktop() || id.isComputer() || id.items.size() == 1) return "시스템 폴더";
  if (id.items.size() == 2 && id.items[0] == ShellId::kComputer) return "볼륨";
  ShellItemInfo info = ShellNamespace::Info(id);
  // A missing item has an empty type name.
  if (!info.exists) return {};
  if (info.isFolder) return "Folder";
  return MimeOf(id, info).comment();
}

}  // namespace mirvanel
