/*
 * Paints the items of the icon view. In the small styles it hands every item to the standard
 * delegate. In the large style it draws the item panel, then the icon centred at the top, then up
 * to two name lines from NameLines, then the focus frame. sizeHint returns the size given to
 * SetItemSize whenever that size is valid, so every item reports one size without its text being
 * measured. The owning view sets the large flag and the size before painting; nothing here changes
 * them.
 */
#include "client/widgets/FileItemDelegate.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>

namespace mirvanel {

namespace {

constexpr int kMargin = 3;

}  // namespace

FileItemDelegate::FileItemDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

// Only one line is laid out, at the given width, to find where the first wrap falls; everything
// after that cut goes on a second line, elided at the right. For example, if "annual report
// final.pdf" wraps after "annual report ", the result is "annual report" and "final.pdf". Empty
// text or a width of zero or less comes back as its only line.
QStringList FileItemDelegate::NameLines(const QString& text, const QFont& font, int width) {
  if (text.isEmpty() || width <= 0) return {text};
  QTextLayout layout(text, font);
  QTextOption wrap;
  wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(wrap);
  layout.beginLayout();
  QTextLine first = layout.createLine();
  first.setLineWidth(width);
  layout.endLayout();
  // cut is the index just past the first line's text; trimming drops the space the wrap stopped
  // at.
  const int cut = first.textStart() + first.textLength();
  const QString head = text.left(cut).trimmed();
  const QString rest = text.mid(cut).trimmed();
  if (rest.isEmpty()) return {head};
  return {head, QFontMetrics(font).elidedText(rest, Qt::ElideRight, width)};
}

QSize FileItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (size_.isValid()) return size_;
  return QStyledItemDelegate::sizeHint(option, index);
}

void FileItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  if (!large_) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  QStyleOptionViewItem opt = option;
  initStyleOption(&opt, index);
  const QWidget* widget = opt.widget;
  QStyle* style = widget ? widget->style() : QApplication::style();
  const QString text = opt.text;
  // Text and icon are removed from the copy so the style draws only the background and selection
  // panel; both are drawn by hand below.
  opt.text.clear();
  opt.icon = QIcon();
  style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);

  const bool selected = opt.state & QStyle::State_Selected;
  const QSize icon = opt.decorationSize;
  // The icon is centred across the item and sits kMargin below its top; a 100-wide item with a
  // 32-pixel icon puts it 34 pixels in.
  const QRect iconBox(opt.rect.left() + (opt.rect.width() - icon.width()) / 2, opt.rect.top() + kMargin, icon.width(),
                      icon.height());
  const QVariant decoration = index.data(Qt::DecorationRole);
  if (decoration.canConvert<QIcon>())
    decoration.value<QIcon>().paint(painter, iconBox, Qt::AlignCenter, selected ? QIcon::Selected : QIcon::Normal);

  const QFontMetrics fm(opt.font);
  const int width = opt.rect.width() - 2 * kMargin;
  // bottom() is inclusive, hence the + 1 before the gap of kMargin.
  int y = iconBox.bottom() + 1 + kMargin;
  // Font and pen are restored afterwards so they do not carry over to the focus frame or to later
  // items.
  painter->save();
  painter->setFont(opt.font);
  painter->setPen(opt.palette.color(opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled,
                                    selected ? QPalette::HighlightedText : QPalette::Text));
  for (const QString& line : NameLines(text, opt.font, width)) {
    painter->drawText(QRect(opt.rect.left() + kMargin, y, width, fm.height()), Qt::AlignHCenter | Qt::AlignTop, line);
    y += fm.lineSpacing();
  }
  painter->restore();
  if (opt.state & QStyle::State_HasFocus) {
    QStyleOptionFocusRect focus;
    // Only the base QStyleOption part (state, palette, rect and the like) is copied into the focus
    // option.
    focus.QStyleOption::operator=(opt);
    focus.rect = opt.rect;
    style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
  }
}

}  // namespace mirvanel
