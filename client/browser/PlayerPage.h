// The player page the program ships in its folder (box/player2.html): it
// shows a picture, plays music or a movie, or links any other file, given
// the query keys type, playurl and title.
#pragma once

#include <string>

#include <QUrl>

namespace mirvanel {

QString PlayerPagePath();
// The page with the query of a file kind (PlayerPageQuery).
QUrl PlayerPageUrl(int kind, const std::string& playUrl, const std::string& title);
// True for the shipped page, whatever its query.
bool IsPlayerPage(const QUrl& url);

}  // namespace mirvanel
