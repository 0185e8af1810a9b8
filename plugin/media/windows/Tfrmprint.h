// The print form: a portrait preview of the picture cut into pages, a page
// navigator, and the print menu (scale, title, one page, centring).
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSpinBox>

#include "plugin/media/core/PrintLayout.h"
#include "plugin/media/windows/FennimoContext.h"

namespace mirvanel::fennimo {

class Tfrmprint final : public QDialog {
public:
  Tfrmprint(const FennimoContext& context, const QImage& picture, const QString& title, QWidget* owner);
  ~Tfrmprint() override;

  // Lays the pages out again and fits the preview.
  void LayOut();
  // Paints every page onto the printer (the preview and "인쇄 시작" alike).
  void PaintPages(QPrinter& printer);
  // The plan for a page of the printer's size.
  PrintPlan Plan(QPrinter& printer) const;
  void FitHeight();

  QPrinter printer;
  QPrintPreviewWidget* preview = nullptr;
  QSpinBox* percent = nullptr;
  QCheckBox* c_print_title = nullptr;
  QCheckBox* c_print_fitpage = nullptr;
  QCheckBox* c_print_center = nullptr;
  QLineEdit* titleEdit = nullptr;
  QPushButton *applyButton = nullptr, *optionsButton = nullptr, *printButton = nullptr, *closeButton = nullptr;

protected:
  void showEvent(QShowEvent* event) override;

private:
  void PrintOptions();

  const FennimoContext& context_;
  QImage picture_;
};

}  // namespace mirvanel::fennimo
