// The seed commands' small rules, apart from the window so they can be
// checked on their own: the recent list, its menu captions and the seed
// file name a save dialog's answer becomes.
#pragma once

#include <QString>
#include <QStringList>

namespace mirvanel {

inline constexpr int kRecentSeedMax = 21;
inline constexpr int kRecentCaptionLength = 50;
inline constexpr char kSeedExtension[] = ".mirvanel";

// Puts an opened seed at the top of the recent list. An entry already there
// (ignoring case) keeps its place and nothing is added; the list is trimmed
// to kRecentSeedMax only when something was added, so re-opening a listed
// seed never drops the oldest one.
void AddRecentSeed(QStringList& recent, const QString& text);

// A recent entry as its menu shows it: shortened in the middle.
QString RecentSeedCaption(const QString& entry);

// The path with its file name's extension replaced by ".mirvanel" (added
// when the name has none); folders' dots are left alone.
QString ForceSeedExtension(const QString& path);

}  // namespace mirvanel
