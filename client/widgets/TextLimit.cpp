#include "client/widgets/TextLimit.h"

namespace mirvanel {

namespace {

// Index just past the character that starts at i.
qsizetype NextCharacter(const QString& text, qsizetype i) {
  if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) return i + 2;
  return i + 1;
}

}  // namespace

QString LeftCharacters(const QString& text, int count) {
  qsizetype i = 0;
  for (int n = 0; n < count && i < text.size(); ++n) i = NextCharacter(text, i);
  return text.left(i);
}

int CharacterCount(const QString& text) {
  int n = 0;
  for (qsizetype i = 0; i < text.size(); i = NextCharacter(text, i)) ++n;
  return n;
}

}  // namespace mirvanel
