// The program's message boxes: error, information and yes/no questions. Every
// window asks through here, so tests answer the boxes without a modal loop.
#pragma once

#include <functional>

#include <QString>

#include "platform/widgets/QuestionBox.h"

class QWidget;

namespace mirvanel {

class MessageBoxes {
public:
  enum class Kind { Error, Information, Question, Warning };
  // A test's stand-in for the user: gets each box and, for questions, gives
  // the answer (true = Yes). Null restores the real boxes.
  using Responder = std::function<bool(Kind kind, const QString& text)>;

  static void Error(QWidget* parent, const QString& text);
  // An empty caption is the program's title.
  static void Information(QWidget* parent, const QString& text, const QString& caption = {});
  static void Warning(QWidget* parent, const QString& text);
  // Yes/No with the question icon; true for Yes. Enter gives defaultAnswer;
  // Escape and closing the box count as No.
  static bool Question(QWidget* parent, const QString& text, DefaultAnswer defaultAnswer,
                       const QString& caption = {});

  static void SetResponder(Responder responder);

private:
  static void Show(QWidget* parent, Kind kind, const QString& text, const QString& caption = {});
};

}  // namespace mirvanel
