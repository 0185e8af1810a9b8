// The plug-in's prompts for tests: errors and information are recorded, file choices are
// answered from a queue (empty = cancelled).
#pragma once

#include <QString>
#include <QStringList>

#include "plugin/media/windows/PromptSeam.h"

namespace mirvanel::test {

class QueuedPrompts final : public fennimo::PromptSeam {
public:
  QStringList errors;
  QStringList informations;
  QStringList choices;

  void ShowError(QWidget*, const QString& text) override { errors << text; }
  void ShowInformation(QWidget*, const QString& text) override { informations << text; }
  QString ChooseProgram(QWidget*, const QString&) override { return choices.isEmpty() ? QString() : choices.takeFirst(); }
};

}  // namespace mirvanel::test
