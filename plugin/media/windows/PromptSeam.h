// The plug-in's message boxes and file choice, so tests can answer them.
#pragma once

#include <QString>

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
};

class QtPrompts final : public PromptSeam {
public:
  void ShowError(QWidget* owner, const QString& text) override;
  void ShowInformation(QWidget* owner, const QString& text) override;
  QString ChooseProgram(QWidget* owner, const QString& folder) override;
};

}  // namespace mirvanel::fennimo
