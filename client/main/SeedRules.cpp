/*
 * The recent seed list, its shortened menu captions and the forced seed extension for saved names,
 * kept apart from any widget.
 */
#include "client/main/SeedRules.h"

#include <string>

#include "common/TextHelpers.h"

namespace mirvanel {

void AddRecentSeed(QStringList& recent, const QString& text) {
  for (const QString& entry : recent)
    if (entry.compare(text, Qt::CaseInsensitive) == 0) return;
  recent.prepend(text);
  while (recent.size() > kRecentSeedMax) recent.removeLast();
}

QString RecentSeedCaption(const QString& entry) {
  std::string shortened;
  ShortenMiddleWide(entry.toStdString(), kRecentCaptionLength, shortened);
  return QString::fromStdString(shortened);
}

QString ForceSeedExtension(const QString& path) {
  // Without a slash lastIndexOf gives -1, so nameStart is 0. For "/a.b/c.txt" nameStart is 5 and
  // dot 6, stem "/a.b/c"; for "/a.b/c" dot 2 lies before nameStart, so the whole path gets
  // ".mirvanel".
  const qsizetype nameStart = path.lastIndexOf('/') + 1;
  const qsizetype dot = path.lastIndexOf('.');
  // A dot that starts the name marks a hidden file, not an extension.
  const QString stem = dot > nameStart ? path.left(dot) : path;
  return stem + QString::fromLatin1(kSeedExtension);
}

}  // namespace mirvanel
