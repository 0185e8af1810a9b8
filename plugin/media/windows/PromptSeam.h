// The plug-in's message boxes and file choice, so tests can answer them.
#pragma once

#include <QString>

#include "platform/widgets/QuestionBox.h"

class QWidget;

namespace mirvanel::fennimo {

class PromptSeam {
public:
  virtual ~PromptSeam() = default;
  // A modal error box with an OK button.
  virtual void ShowError(QWidget* owner, const QString& text) = 0;
  // A modal information box with an OK button.
  virtual void ShowInformation(QWidget* owner, const QString& text) = 0;
  // An executable file, or "" when the user cancels.
  virtual QString ChooseProgram(QWidget* owner, const QString& folder) = 0;
  // A path to write, asking before an existing file is replaced; "" = cancel.
  virtual QString ChooseSaveFile(QWidget* owner, const QString& folder, const QString& name, const QString& filter) = 0;
  // An existing file to read, or "".
  virtual QString ChooseOpenFile(QWidget* owner, const QString& filter) = 0;
  // A yes/no question; true = yes.
  virtual bool Confirm(QWidget* owner, const QString& text, DefaultAnswer defaultAnswer) = 0;
};

class QtPrompts final : public PromptSeam {
public:
  void ShowError(QWidget* owner, const QString& text) override;
  void ShowInformation(QWidget* owner, const QString& text) override;
  QString ChooseProgram(QWidget* owner, const QString& folder) override;
  QString ChooseSaveFile(QWidget* owner, const QString& folder, const QString& name, const QString& filter) override;
  QString ChooseOpenFile(QWidget* owner, const QString& filter) override;
  bool Confirm(QWidget* owner, const QString& text, DefaultAnswer defaultAnswer) override;
};

}  // namespace mirvanel::fennimo
