// Paints the transfer view's cells: the progress bar of a transfer row and
// the wrapped height of its log rows.
#pragma once

#include <QHash>
#include <QStyledItemDelegate>

#include "engine/TSimpleConfig.h"

class QTreeView;

namespace mirvanel {

class TransferProgressDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  TransferProgressDelegate(const TSimpleConfig& settings, QTreeView* view);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  // Forgets the heights of the log rows about to go: the rows removed, or
  // the log rows under them. Connected to the model's rowsAboutToBeRemoved.
  void ForgetRows(const QModelIndex& parent, int first, int last);
  // How many log texts have a height remembered.
  int RememberedHeights() const { return static_cast<int>(heights_.size()); }

  // Draws the bar and its percentage in the cell; ground is the cell's colour.
  static void PaintProgress(QPainter* painter, const QRect& cell, double ratio, const QString& text,
                            const QColor& fill, const QColor& ground, const QFont& font);

protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
  const TSimpleConfig& settings_;
  QTreeView* view_;
  // Wrapped heights of log texts at one width: a log line never changes, so
  // a new line does not measure the old ones again.
  mutable QHash<QString, int> heights_;
  mutable int heightsWidth_ = -1;
};

}  // namespace mirvanel
