/*
 * Draws each cell the standard way first, then, for the progress column of a transfer row only,
 * paints a bar with its percentage on top, reading the ratio from kRatioRole and the cell's colour
 * from the background role. Log rows get word wrapping and a height measured from their wrapped
 * text, cached by text at one available width. ForgetRows drops cached heights as rows are
 * removed, so the cache does not keep texts no longer shown.
 */
#include "client/transfer/TransferProgressDelegate.h"

#include <cmath>

#include <QPainter>
#include <QTreeView>

#include "client/transfer/BgrColor.h"
#include "client/transfer/TransferModel.h"
#include "client/transfer/TransferRowTexts.h"

namespace mirvanel {

namespace {

// Flips the top bit of each channel: white 255,255,255 becomes 127,127,127 and 0,0,128 becomes
// 128,128,0. The result is opaque whatever the input's alpha.
QColor Flipped(const QColor& colour) {
  return QColor(colour.red() ^ 0x80, colour.green() ^ 0x80, colour.blue() ^ 0x80);
}

}  // namespace

TransferProgressDelegate::TransferProgressDelegate(const TSimpleConfig& settings, QTreeView* view)
    : QStyledItemDelegate(view), settings_(settings), view_(view) {}

void TransferProgressDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  // No focus frame is drawn on the current cell.
  option->state &= ~QStyle::State_HasFocus;
  if (index.parent().isValid()) option->features |= QStyleOptionViewItem::WrapText;
}

void TransferProgressDelegate::PaintProgress(QPainter* painter, const QRect& cell, double ratio, const QString& text,
                                             const QColor& fill, const QColor& ground, const QFont& font) {
  painter->save();
  const QRect outline = cell.adjusted(1, 1, -1, -1);
  painter->setPen(QPen(Qt::black, 1));
  painter->setBrush(Qt::NoBrush);
  painter->drawRect(outline.adjusted(0, 0, -1, -1));
  const QRect inner = outline.adjusted(2, 2, -2, -2);
  // With an inner width of 100 and a ratio of 0.574, the bar is lround(57.4) = 57 pixels wide.
  const int filled = static_cast<int>(std::lround(inner.width() * std::clamp(ratio, 0.0, 1.0)));
  const QRect bar(inner.left(), inner.top(), filled, inner.height());
  painter->fillRect(bar, fill);
  // The same text twice, clipped to the filled and the empty part, each in
  // its ground's colour with the top bit of every channel flipped: what
  // inverting a mid-grey text onto the cell gives, so it reads on both.
  painter->setFont(font);
  painter->setClipRect(bar);
  painter->setPen(Flipped(fill));
  painter->drawText(inner, Qt::AlignCenter, text);
  // The empty part starts just right of the bar. With nothing filled, bar.right() is left - 1, so
  // the clip covers the whole inner rect.
  painter->setClipRect(QRect(bar.right() + 1, inner.top(), inner.width() - filled, inner.height()));
  painter->setPen(Flipped(ground));
  painter->drawText(inner, Qt::AlignCenter, text);
  painter->restore();
}

void TransferProgressDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
  // The base paint lays down the background; the progress column has no display text, so nothing
  // shows under the bar.
  QStyledItemDelegate::paint(painter, option, index);
  if (index.column() != kColProgress || index.parent().isValid()) return;
  const double ratio = index.data(TransferModel::kRatioRole).toDouble();
  // Truncated, so 99.9% shows 99% until the transfer is complete.
  const QString text = QStringLiteral("%1%").arg(static_cast<int>(std::trunc(ratio * 100)));
  const QVariant background = index.data(Qt::BackgroundRole);
  // The selection highlight wins, then the model's background, then the palette's base colour.
  const QColor ground = (option.state & QStyle::State_Selected) ? option.palette.color(QPalette::Highlight)
                        : background.canConvert<QColor>()        ? background.value<QColor>()
                                                                  : option.palette.color(QPalette::Base);
  PaintProgress(painter, option.rect, ratio, text, BgrColor(settings_.c_transprogresscolor.load()), ground,
                option.font);
}

QSize TransferProgressDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QSize size = QStyledItemDelegate::sizeHint(option, index);
  if (!index.parent().isValid() || index.column() != kColName) return size;
  // A log row is as high as its wrapped text, plus 5 pixels.
  const int width = std::max(40, view_->viewport()->width() - 2 * view_->indentation() - 8);
  // Heights depend on the width, so a resized view measures every line again.
  if (width != heightsWidth_) {
    heights_.clear();
    heightsWidth_ = width;
  }
  const QString text = index.data(Qt::DisplayRole).toString();
  auto known = heights_.constFind(text);
  if (known == heights_.constEnd())
    known = heights_.insert(
        text, option.fontMetrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, text).height() + 5);
  size.setHeight(*known);
  return size;
}

void TransferProgressDelegate::ForgetRows(const QModelIndex& parent, int first, int last) {
  const QAbstractItemModel* model = view_->model();
  if (!model) return;
  const auto forget = [this](const QModelIndex& line) { heights_.remove(line.data(Qt::DisplayRole).toString()); };
  // A line of the same text under a row that stays is measured again when shown.
  for (int row = first; row <= last; ++row) {
    const QModelIndex removed = model->index(row, 0, parent);
    if (parent.isValid()) {
      forget(removed);
      continue;
    }
    for (int line = 0; line < model->rowCount(removed); ++line) forget(model->index(line, 0, removed));
  }
}

}  // namespace mirvanel
