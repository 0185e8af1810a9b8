/*
 * Builds the local file address of the shipped player page, with the query from PlayerPageQuery,
 * and recognises that page by its cleaned local path whatever its query.
 */
#include "client/browser/PlayerPage.h"

#include <QDir>

#include "client/browser/PreviewNames.h"
#include "platform/Folders.h"

namespace mirvanel {

QString PlayerPagePath() { return QString::fromStdString(ProgramFolder()) + QStringLiteral("/box/player2.html"); }

QUrl PlayerPageUrl(int kind, const std::string& playUrl, const std::string& title) {
  QUrl url = QUrl::fromLocalFile(PlayerPagePath());
  // StrictMode takes the query as already percent-encoded by EncodeQueryValue, instead of
  // re-encoding it.
  url.setQuery(QString::fromStdString(PlayerPageQuery(kind, playUrl, title)), QUrl::StrictMode);
  return url;
}

bool IsPlayerPage(const QUrl& url) {
  if (!url.isLocalFile()) return false;
  // toLocalFile drops the query, and cleanPath on both sides makes paths such as "a/./b" and "a/b"
  // compare equal.
  return QDir::cleanPath(url.toLocalFile()) == QDir::cleanPath(PlayerPagePath());
}

}  // namespace mirvanel
