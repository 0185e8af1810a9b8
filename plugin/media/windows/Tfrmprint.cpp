/*
 * Shows a picture in a print preview, cut into pages by LayOutPrint, with a page toolbar and a
 * menu for scale, title and placement. The preview widget asks for its pages through
 * paintRequested. PaintPages answers by taking a fresh plan from Plan with the menu's current
 * values, so applying only has to refresh the preview, and printing goes through the same
 * painting. The printer dialog changes the shared printer and then refreshes. The three checkboxes
 * are read from host settings in the constructor and written back in the destructor.
 */
#include "plugin/media/windows/Tfrmprint.h"

#include <QFontMetrics>
#include <QGraphicsView>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <cmath>

namespace mirvanel::fennimo {

namespace {

// One font both measures the title in Plan and draws it in PaintPages, so the plan's title box
// fits the drawn text.
QFont TitleFont() {
  QFont font;
  font.setPointSize(12);
  return font;
}

}  // namespace

Tfrmprint::Tfrmprint(const FennimoContext& context, const QImage& picture, const QString& title, QWidget* owner)
    : QDialog(owner), context_(context), picture_(picture) {
  setWindowTitle(QString::fromUtf8("인쇄하기"));
  setModal(true);
  resize(720, 760);
  printer.setPageOrientation(QPageLayout::Portrait);

  preview = new QPrintPreviewWidget(&printer, this);
  preview->setOrientation(QPageLayout::Portrait);
  connect(preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* p) { PaintPages(*p); });
  // Dragging a page scrolls the preview.
  if (auto* view = preview->findChild<QGraphicsView*>()) view->setDragMode(QGraphicsView::ScrollHandDrag);

  auto* navigator = new QToolBar(this);
  auto add = [&](const char* text, auto slot) { connect(navigator->addAction(QString::fromUtf8(text)), &QAction::triggered, this, slot); };
  add("처음", [this] { preview->setCurrentPage(1); });
  add("이전", [this] { preview->setCurrentPage(preview->currentPage() - 1); });
  add("다음", [this] { preview->setCurrentPage(preview->currentPage() + 1); });
  add("마지막", [this] { preview->setCurrentPage(preview->pageCount()); });
  add("확대", [this] { preview->zoomIn(); });
  add("축소", [this] { preview->zoomOut(); });
  add("실제 크기", [this] { preview->setZoomFactor(1.0); });
  add("폭 맞춤", [this] { preview->fitToWidth(); });
  add("높이 맞춤", [this] { FitHeight(); });
  add("전체 페이지", [this] { preview->fitInView(); });

  auto* group = new QGroupBox(QString::fromUtf8("인쇄메뉴"), this);
  percent = new QSpinBox(group);
  // Scale runs from 1 to 300 percent and starts at 100; unlike the checkboxes it is not stored.
  percent->setRange(1, 300);
  percent->setValue(100);
  HostSettings store = context_.Store();
  c_print_title = new QCheckBox(QString::fromUtf8("상단에 글자 출력"), group);
  c_print_title->setChecked(store.ReadInteger("c_print_title", 1, 0, 1) != 0);
  c_print_fitpage = new QCheckBox(QString::fromUtf8("한페이지에 줄여서 출력(100% 때만 적용)"), group);
  c_print_fitpage->setChecked(store.ReadInteger("c_print_fitpage", 0, 0, 1) != 0);
  c_print_center = new QCheckBox(QString::fromUtf8("중앙으로 출력"), group);
  c_print_center->setChecked(store.ReadInteger("c_print_center", 1, 0, 1) != 0);
  titleEdit = new QLineEdit(title, group);
  applyButton = new QPushButton(QString::fromUtf8("적용하기"), group);
  optionsButton = new QPushButton(QString::fromUtf8("인쇄 옵션"), group);
  printButton = new QPushButton(QString::fromUtf8("인쇄 시작"), group);
  closeButton = new QPushButton(QString::fromUtf8("닫기"), group);
  connect(applyButton, &QPushButton::clicked, this, [this] { LayOut(); });
  connect(optionsButton, &QPushButton::clicked, this, [this] { PrintOptions(); });
  connect(printButton, &QPushButton::clicked, this, [this] { preview->print(); });
  connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

  auto* scaleRow = new QHBoxLayout;
  scaleRow->addWidget(new QLabel(QString::fromUtf8("확대,축소"), group));
  scaleRow->addWidget(percent);
  scaleRow->addWidget(new QLabel("%", group));
  scaleRow->addWidget(c_print_title);
  scaleRow->addWidget(c_print_fitpage);
  scaleRow->addWidget(c_print_center);
  scaleRow->addStretch();
  auto* titleRow = new QHBoxLayout;
  titleRow->addWidget(titleEdit, 1);
  for (QPushButton* b : {applyButton, optionsButton, printButton, closeButton}) titleRow->addWidget(b);
  auto* groupLayout = new QVBoxLayout(group);
  groupLayout->addLayout(scaleRow);
  groupLayout->addLayout(titleRow);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(navigator);
  layout->addWidget(preview, 1);
  layout->addWidget(group);
  // Centres the dialog over its owner.
  if (owner) move(owner->geometry().center() - rect().center());
}

Tfrmprint::~Tfrmprint() {
  HostSettings store = context_.Store();
  store.WriteInteger("c_print_title", c_print_title->isChecked() ? 1 : 0);
  store.WriteInteger("c_print_fitpage", c_print_fitpage->isChecked() ? 1 : 0);
  store.WriteInteger("c_print_center", c_print_center->isChecked() ? 1 : 0);
}

void Tfrmprint::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The first layout and fit wait 100 ms after showing, so FitHeight measures the viewport of the
  // shown dialog.
  QTimer::singleShot(100, this, [this] {
    LayOut();
    FitHeight();
  });
}

void Tfrmprint::LayOut() { preview->updatePreview(); }

void Tfrmprint::FitHeight() {
  // The zoom at which one page's height fills the view.
  auto* view = preview->findChild<QGraphicsView*>();
  QSizeF page = printer.pageLayout().fullRectPoints().size();
  if (!view || page.height() <= 0) return;
  double screenDpi = logicalDpiY();
  // Page height is in points, 1/72 inch, turned into screen pixels, with 20 pixels left spare: an
  // 842-point page at 96 dpi is about 1123 pixels, so a 700-pixel viewport gives a zoom of about
  // 0.61.
  double pageScreenHeight = page.height() / 72.0 * screenDpi;
  if (pageScreenHeight > 0) preview->setZoomFactor((view->viewport()->height() - 20) / pageScreenHeight);
}

PrintPlan Tfrmprint::Plan(QPrinter& target) const {
  QFontMetrics metrics(TitleFont(), &target);
  fennimo::PrintOptions options;
  options.percent = percent->value();
  options.fitPage = c_print_fitpage->isChecked();
  options.center = c_print_center->isChecked();
  // "gh" spans both an ascender and a descender, which gives a full line height in the printer's
  // units.
  options.titleHeight = metrics.boundingRect("gh").height();
  options.titleWidth = metrics.horizontalAdvance(titleEdit->text());
  return LayOutPrint(picture_.width(), picture_.height(), target.width(), target.height(), options);
}

void Tfrmprint::PaintPages(QPrinter& target) {
  if (picture_.isNull()) return;
  PrintPlan plan = Plan(target);
  QPainter painter(&target);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  // Each slice is scaled from the source as it is drawn: no scaled copy of
  // the whole picture is ever made.
  double rowsPerRow = double(picture_.height()) / plan.height;
  // Slice rows are in the plan's scaled units, and these ratios map them back to source pixels: a
  // picture 2000 pixels high planned 4000 high gives 0.5, so rows 2000 to 3000 draw source rows
  // 1000 to 1500.
  double colsPerCol = double(picture_.width()) / plan.width;
  for (size_t i = 0; i < plan.pages.size(); ++i) {
    const PrintSlice& slice = plan.pages[i];
    // Every page after the first starts a new printer page.
    if (i > 0) target.newPage();
    int rows = slice.sourceBottom - slice.sourceTop;
    QRectF to(slice.x, slice.y, plan.width, rows);
    QRectF from(0, slice.sourceTop * rowsPerRow, plan.width * colsPerCol, rows * rowsPerRow);
    painter.drawImage(to, picture_, from);
    if (i == 0 && c_print_title->isChecked()) {
      painter.setFont(TitleFont());
      painter.setPen(Qt::black);
      QFontMetrics metrics(painter.font(), &target);
      // The baseline sits one ascent below titleY, so titleY is the top of the title box, which
      // appears on the first page only.
      painter.drawText(plan.titleX, plan.titleY + metrics.ascent(), titleEdit->text());
    }
  }
}

void Tfrmprint::PrintOptions() {
  // The preview's orientation goes into the printer first so the dialog opens on it; only an
  // accepted dialog copies the orientation back and refreshes.
  printer.setPageOrientation(preview->orientation());
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return;
  preview->setOrientation(printer.pageLayout().orientation());
  LayOut();
}

}  // namespace mirvanel::fennimo
