// Limits on texts shown by the tray and the balloons count characters (code
// points), never UTF-16 units or bytes, so Korean and emoji are cut whole.
#pragma once

#include <QString>

namespace mirvanel {

// The first count characters of text (all of it when it is shorter).
QString LeftCharacters(const QString& text, int count);
// How many characters text has.
int CharacterCount(const QString& text);

}  // namespace mirvanel
