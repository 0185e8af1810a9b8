// The plug-in's prompts for tests: errors and information are recorded, file choices are
// answered from a queue (empty = cancelled).
#pragma once

#include <QString>
#include <QList>
#include <QStringList>

#include "plugin/media/windows/PromptSeam.h"

namespace mirvanel::test {

class QueuedPrompts final : public fennimo::PromptSeam {
public:
  QStringList errors;
  QList<QWidget*> errorOwners;
  QStringList informations;
  QStringList choices;
  QStringList saves;              // save dialog answers
  QStringList saveRequests;       // "folder|name" of each save dialog shown
  QStringList opens;              // open dialog answers
  QList<bool> confirms;           // empty = no
  QStringList questions;

  void ShowError(QWidget* owner, const QString& text) override {
    errors << text;
    errorOwners << owner;
  }
  void ShowInformation(QWidget*, const QString& text) override { informations << text; }
  QString ChooseProgram(QWidget*, const QString&) override { return choices.isEmpty() ? QString() : choices.takeFirst(); }
  QString ChooseSaveFile(QWidget*, const QString& folder, const QString& name, const QString&) override {
    saveRequests << folder + "|" + name;
    return saves.isEmpty() ? QString() : saves.takeFirst();
  }
  QString ChooseOpenFile(QWidget*, const QString&) override { return opens.isEmpty() ? QString() : opens.takeFirst(); }
  bool Confirm(QWidget*, const QString& text, DefaultAnswer) override {
    questions << text;
    return !confirms.isEmpty() && confirms.takeFirst();
  }
};

}  // namespace mirvanel::test
