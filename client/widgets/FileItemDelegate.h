// Draws the items of the stored-file list's icon and list styles. Every item
// has the same size, given by the view, so the view lays out a long list
// without asking each item; large icons stand above at most two lines of
// their name.
#pragma once

#include <QSize>
#include <QStringList>
#include <QStyledItemDelegate>

namespace mirvanel {

class FileItemDelegate : public QStyledItemDelegate {
  Q_OBJECT
public:
  explicit FileItemDelegate(QObject* parent = nullptr);

  // The size of every item; an invalid size gives the items their own sizes.
  void SetItemSize(QSize size) { size_ = size; }
  // Large icons: the icon above the name, the name wrapped.
  void SetLarge(bool large) { large_ = large; }

  // The lines a large icon shows of text in width: the first line as it
  // wraps, the rest on one more line, cut with "…" when it does not fit.
  static QStringList NameLines(const QString& text, const QFont& font, int width);

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
  QSize size_;
  bool large_ = false;
};

}  // namespace mirvanel
