/*
 * Picks the bar's line by precedence: seed mode wins even when logged out, then the login prompt,
 * then a search result, and otherwise the folder line with its count and split size.
 */
#include "client/main/InfoBarText.h"

namespace mirvanel {

InfoBarLine InfoBarText(const InfoBarState& s) {
  if (s.mode == 1) return {QStringLiteral("알맹이파일"), QColor(0, 128, 128)};  // teal
  if (!s.loggedIn) return {QStringLiteral("로그인을 해주세요."), Qt::black};
  if (s.mode == 2)
    return {QStringLiteral("\"%1\" 검색결과(%2개)").arg(s.keyword).arg(s.itemCount), Qt::black};
  return {QStringLiteral("%1 (%2개 파일),분할업로드크기:%3M").arg(s.folderPath).arg(s.itemCount).arg(s.splitMegabytes),
          Qt::black};
}

}  // namespace mirvanel
