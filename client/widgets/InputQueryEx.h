// The one-line input box (caption, prompt, initial text) of the search,
// folder, seed-address and storage-place commands, laid out in dialog units
// of the font's average character size.
#pragma once

#include <QSize>
#include <QString>

class QFont;
class QWidget;

namespace mirvanel {

// Average width of "A".."Z" and "a".."z" in font, and the font's height.
QSize GetAveCharSize(const QFont& font);

// Runs the box modally, centred on parent's window (on the screen without
// one); on OK value takes the text and the result is true, otherwise value
// stays as it was.
bool InputQueryEx(const QString& caption, const QString& prompt, QString& value, QWidget* parent = nullptr);

}  // namespace mirvanel
