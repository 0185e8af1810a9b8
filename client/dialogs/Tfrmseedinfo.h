// A seed file's information: entered while a seed is written (edit mode) or
// shown for an opened seed, whose site address becomes a link.
#pragma once

#include <functional>

#include <QDialog>
#include <QUrl>

#include "engine/TSimpleConfig.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace mirvanel {

class Tfrmseedinfo : public QDialog {
  Q_OBJECT
public:
  // The address a new seed names as its home when nothing else is typed.
  static constexpr const char* kProductHome = "http://mirvanel.example/";

  explicit Tfrmseedinfo(TSimpleConfig& settings, QWidget* parent = nullptr);

  // Set before showing: true while a new seed's information is entered.
  void SetEditMode(bool edit) { editMode_ = edit; }
  // View mode: the seed's site address and description.
  void SetSeedInfo(const QString& site, const QString& description);

  QString Site() const;
  QString Description() const;

  // Opens the link through the desktop, http(s) addresses only; false when
  // nothing was opened.
  bool Label1Click();
  void Button1Click();
  // Esc and the title bar's close.
  void reject() override;

  // The desktop's "open"; tests replace it.
  static void SetUrlOpener(std::function<bool(const QUrl&)> opener);

protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  TSimpleConfig& settings_;
  bool editMode_ = false;
  bool centred_ = false;
  QLabel* label1_;
  QLineEdit* edit1_;
  QPlainTextEdit* memo1_;
  QPushButton* bitBtn1_;
  QPushButton* bitBtn2_;
  QPushButton* button1_;
};

}  // namespace mirvanel
