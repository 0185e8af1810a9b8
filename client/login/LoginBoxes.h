// The login family's message boxes until the program's own box seam is in
// place: the same calls, so tests answer them without a modal loop.
#pragma once

#include <functional>

#include <QString>

class QWidget;

namespace mirvanel {

class LoginBoxes {
public:
  enum class Kind { Error, Information, Question };
  // A test's stand-in for the user; true = Yes. Null restores the real boxes.
  using Responder = std::function<bool(Kind kind, const QString& text)>;

  static void Error(QWidget* parent, const QString& text);
  static void Information(QWidget* parent, const QString& text);
  // Yes/No; closing the box counts as No.
  static bool Question(QWidget* parent, const QString& text);

  static void SetResponder(Responder responder);
};

}  // namespace mirvanel
