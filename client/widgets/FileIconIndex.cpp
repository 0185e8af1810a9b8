#include "client/widgets/FileIconIndex.h"

#include <QHash>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QStringList>

#include "platform/shell/ShellIconCache.h"
#include "platform/shell/ShellNamespace.h"

namespace mirvanel {

namespace {

// What decides the type database's answer for a name known by name alone:
// usually its last extension. The database also knows a few double
// extensions (.tar.gz) and whole names or name shapes (Makefile, README*,
// *~); such names key by that suffix or by the whole name, so every name
// sharing a key gets the answer a lookup of its own would give.
class KindKeys {
public:
  KindKeys() {
    static const QRegularExpression simple(QStringLiteral("^\\*\\.[^*?\\[\\].]+$"));
    static const QRegularExpression compound(QStringLiteral("^\\*(\\.[^*?\\[\\]]+)$"));
    QMimeDatabase db;
    for (const QMimeType& type : db.allMimeTypes()) {
      for (const QString& pattern : type.globPatterns()) {
        if (simple.match(pattern).hasMatch()) continue;
        if (const QRegularExpressionMatch m = compound.match(pattern); m.hasMatch()) {
          doubles_ << m.captured(1).toLower();
          continue;
        }
        shapes_.push_back(QRegularExpression(
            QRegularExpression::wildcardToRegularExpression(pattern, QRegularExpression::DefaultWildcardConversion),
            QRegularExpression::CaseInsensitiveOption));
        shapes_.back().optimize();
      }
    }
    doubles_.removeDuplicates();
  }

  QString Of(const QString& name) const {
    for (const QRegularExpression& shape : shapes_)
      if (shape.match(name).hasMatch()) return QStringLiteral("name:") + name;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return QStringLiteral("plain");  // only whole-name shapes could have matched
    if (dot == 0) return QStringLiteral("name:") + name;  // a hidden file's name is no extension
    qsizetype from = dot;
    for (const QString& suffix : doubles_)
      if (suffix.size() < name.size() && name.size() - suffix.size() < from &&
          name.endsWith(suffix, Qt::CaseInsensitive))
        from = name.size() - suffix.size();
    return QStringLiteral("ext:") + name.mid(from);
  }

private:
  QStringList doubles_;
  std::vector<QRegularExpression> shapes_;
};

struct KindCache {
  KindKeys keys;
  QHash<QString, int> byKey;
  std::uint64_t lookups = 0;
  int folder = -1;
};

KindCache& Cache() {
  static KindCache* cache = new KindCache;  // lives as long as the program, like the icons it indexes
  return *cache;
}

}  // namespace

int GetFileIconIndex(const std::string& path, std::uint32_t attributes) {
  ShellIconCache& icons = ShellIconCache::instance();
  if (!path.empty() && path.front() == '/') {
    if (std::optional<ShellId> id = ShellNamespace::Parse(path)) return icons.iconIndex(*id);
  }
  KindCache& cache = Cache();
  if (attributes & kFileAttributeDirectory) {
    if (cache.folder < 0) cache.folder = icons.folderIconIndex();
    return cache.folder;
  }
  const std::string base = ShellNamespace::BaseName(path);
  const QString key = cache.keys.Of(QString::fromStdString(ShellNamespace::Utf8Lossy(base)));
  auto it = cache.byKey.constFind(key);
  if (it != cache.byKey.constEnd()) return *it;
  ++cache.lookups;
  const int index = icons.fileNameIconIndex(base);
  cache.byKey.insert(key, index);
  return index;
}

std::uint64_t FileIconLookupCount() { return Cache().lookups; }

}  // namespace mirvanel
