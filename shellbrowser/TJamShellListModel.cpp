/*
 * Serves a flat vector of TJamShellListItem rows to Qt views as a table, by default of four
 * columns (name, size, type, changed time), with texts, headers and alignments taken from
 * TShellBrowser's static helpers. Work that touches the shell, such as renaming, check-box
 * toggles, drops and thumbnail requests, is handed to the std::function hooks, and an unset hook
 * makes that action do nothing or return false. Rows change only through SetItems, Append,
 * RemoveRows and Sort, each wrapped in the matching reset, insert, remove or layout signals. With
 * thumbnails on, a row shows a framed copy of its icon until a picture is stored in it.
 */
#include "shellbrowser/TJamShellListModel.h"

#include <QApplication>
#include <QMimeData>
#include <QPainter>
#include <QPalette>

#include <algorithm>
#include <numeric>

#include "platform/shell/ShellIconCache.h"
#include "shellbrowser/TShellBrowser.h"

namespace mirvanel {

TJamShellListModel::TJamShellListModel(QObject* parent) : QAbstractTableModel(parent) {}

int TJamShellListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

int TJamShellListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Columns; }

QVariant TJamShellListModel::data(const QModelIndex& index, int role) const {
  // A stale index whose row is past the end yields an empty value instead of letting Item() throw.
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const TJamShellListItem& it = Item(index.row());
  const int col = index.column();
  switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
      if (col == 0) return it.caption;
      // The parent entry shows only its caption; every other column stays blank for it.
      if (it.parentItem) return {};
      // Sizes are shown only for file-system items; other rows get an empty string.
      if (col == 1) return it.isFileSystem ? TShellBrowser::SizeText(it.size, it.isFolder) : QString();
      if (col == 2) return it.type;
      if (col == 3) return TShellBrowser::ChangedText(it.mtime);
      return {};
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(TShellBrowser::ColumnAlignment(col));
    case Qt::DecorationRole:
      if (col != 0) return {};
      if (ThumbnailsShown && !it.parentItem) {
        if (!it.thumbnail.isNull()) return it.thumbnail;
        // A picture is requested only while thumbnailAsked is false; this method leaves that flag
        // to whoever handles WantThumbnail, so until it is set every paint of the row asks again.
        if (!it.thumbnailAsked && WantThumbnail) WantThumbnail(index.row());
        return placeholder(it.icon);  // the item's icon in a frame until the picture is drawn
      }
      // The parent entry, and every row when thumbnails are off, gets the plain shell icon for its
      // icon index.
      return ShellIconCache::instance().icon(it.icon);
    case Qt::ForegroundRole:
      if (it.cut) return QApplication::palette().color(QPalette::Disabled, QPalette::Text);
      return {};
    case Qt::CheckStateRole: {
      // A box appears only in column 0, with Checkboxes on and a CheckState hook assigned, and
      // never on the parent entry.
      if (col != 0 || !Checkboxes || it.parentItem || !CheckState) return {};
      bool shown = true;
      Qt::CheckState state = CheckState(it, &shown);
      // The hook can clear shown to hide the box for this row; an empty variant draws no box at
      // all.
      return shown ? QVariant(state) : QVariant();
    }
    default:
      return {};
  }
}

bool TJamShellListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!index.isValid() || index.column() != 0) return false;
  if (role == Qt::EditRole) {
    const QString text = value.toString();
    // An edit that leaves the caption unchanged is not sent to Rename; the hook's answer becomes
    // setData's result.
    if (text == Item(index.row()).caption || !Rename) return false;
    return Rename(index.row(), text);
  }
  if (role == Qt::CheckStateRole && Toggle) {
    // Any value other than Qt::Checked, including PartiallyChecked, counts as unchecked.
    Toggle(Item(index.row()), value.toInt() == Qt::Checked);
    // Only this one cell is repainted, and true is returned whatever Toggle did.
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
  }
  return false;
}

QVariant TJamShellListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal) return {};
  if (role == Qt::DisplayRole) return TShellBrowser::ColumnHeader(section);
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(TShellBrowser::ColumnAlignment(section));
  return {};
}

Qt::ItemFlags TJamShellListModel::flags(const QModelIndex& index) const {
  // The invalid index stands for the empty area, so a drop there targets the shown folder and
  // reaches Drop as row -1.
  if (!index.isValid()) return Qt::ItemIsDropEnabled;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  const TJamShellListItem& it = Item(index.row());
  // Only the parent entry and folders accept drops; plain files do not.
  if (it.parentItem || it.isFolder) f |= Qt::ItemIsDropEnabled;
  if (!it.parentItem && index.column() == 0) {
    // In-place editing needs both the model-wide Editable switch and a file-system item.
    if (Editable && it.isFileSystem) f |= Qt::ItemIsEditable;
    if (Checkboxes) f |= Qt::ItemIsUserCheckable;
    f |= Qt::ItemIsDragEnabled;
  }
  return f;
}

QStringList TJamShellListModel::mimeTypes() const { return {"text/uri-list"}; }

Qt::DropActions TJamShellListModel::supportedDropActions() const {
  return Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
}

bool TJamShellListModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int,
                                         const QModelIndex&) const {
  // A drop is offered only for URI lists and only while a Drop hook is assigned.
  return data && data->hasFormat("text/uri-list") && Drop;
}

bool TJamShellListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int, int,
                                      const QModelIndex& parent) {
  if (!Drop || !data) return false;
  // The hook's own return value is ignored.
  Drop(data, action, parent.isValid() ? parent.row() : -1);
  // Never report success: the view would then remove the dragged rows itself,
  // while the folder's own change reports are what update the rows.
  return false;
}

QPixmap TJamShellListModel::placeholder(int icon) const {
  // The whole cache is dropped when ThumbnailSize changes, found by comparing the first cached
  // pixmap with the wanted size.
  if (placeholders_.isEmpty() || placeholders_.begin().value().size() != ThumbnailSize) placeholders_.clear();
  auto it = placeholders_.find(icon);
  if (it != placeholders_.end()) return *it;
  // With the default 100x100 size the frame runs from 0,0 to 99,99 and the 32x32 glyph is placed
  // at 34,34.
  QPixmap p(ThumbnailSize);
  p.fill(Qt::transparent);
  QPainter g(&p);
  g.setPen(QColor(0xC0, 0xC0, 0xC0));
  g.drawRect(0, 0, p.width() - 1, p.height() - 1);
  QPixmap glyph = ShellIconCache::instance().icon(icon).pixmap(32, 32);
  g.drawPixmap((p.width() - glyph.width()) / 2, (p.height() - glyph.height()) / 2, glyph);
  g.end();
  // Cached by icon index, so rows sharing an icon share one placeholder.
  placeholders_.insert(icon, p);
  return p;
}

void TJamShellListModel::SetItems(std::vector<TJamShellListItem> items) {
  beginResetModel();
  items_ = std::move(items);
  endResetModel();
}

// Linear search by byte name; the parent entry is never matched, even when its segment equals the
// one asked for.
int TJamShellListModel::RowOf(const std::string& segment) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (!items_[i].parentItem && items_[i].segment == segment) return static_cast<int>(i);
  return -1;
}

void TJamShellListModel::Append(TJamShellListItem item) {
  const int row = rowCount();
  beginInsertRows({}, row, row);
  items_.push_back(std::move(item));
  endInsertRows();
}

void TJamShellListModel::RemoveRows(const std::vector<int>& rowsIn) {
  std::vector<int> rows = rowsIn;
  // Erasing from the highest row down keeps the lower row numbers valid: rows {1, 4} erase 4
  // first, then 1.
  std::sort(rows.rbegin(), rows.rend());
  for (int r : rows) {
    beginRemoveRows({}, r, r);
    items_.erase(items_.begin() + r);
    endRemoveRows();
  }
}

void TJamShellListModel::AllChanged() {
  // index(-1, ...) would be invalid, so an empty model emits nothing.
  if (!items_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, Columns - 1));
}

void TJamShellListModel::RowChanged(int row) { emit dataChanged(index(row, 0), index(row, Columns - 1)); }

int TJamShellListModel::Compare(const TJamShellListItem& a, const TJamShellListItem& b, int column) {
  // Folders before files in every column, as a file manager shows them.
  if (a.isFolder != b.isFolder) return a.isFolder ? -1 : 1;
  int r = 0;
  switch (column) {
    // Sizes and times compare as numbers, so 9 sorts before 10, which a text compare would not do.
    case 1: r = a.size < b.size ? -1 : a.size > b.size ? 1 : 0; break;
    case 2: r = a.type.compare(b.type, Qt::CaseInsensitive); break;
    case 3: r = a.mtime < b.mtime ? -1 : a.mtime > b.mtime ? 1 : 0; break;
    default: break;
  }
  if (r == 0) r = a.caption.compare(b.caption, Qt::CaseInsensitive);
  // A final byte compare of the names gives equal captions a fixed order.
  if (r == 0) r = a.segment.compare(b.segment);
  return r < 0 ? -1 : r > 0 ? 1 : 0;
}

void TJamShellListModel::Sort(int column, int direction) {
  // An out-of-range column falls back to the name column.
  if (column < 0 || column >= Columns) column = 0;
  sortColumn_ = column;
  direction_ = direction < 0 ? -1 : 1;
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  std::vector<int> order(items_.size());
  std::iota(order.begin(), order.end(), 0);
  // Rows are sorted as indexes first, so old and new positions can be mapped before the items
  // move.
  std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
    const auto& a = items_[static_cast<size_t>(x)];
    const auto& b = items_[static_cast<size_t>(y)];
    // Tested before the direction is applied, so the parent entry stays on top in both directions.
    if (a.parentItem != b.parentItem) return a.parentItem;  // first in both directions
    // Every Compare result, the folder-before-file step included, is flipped by direction -1:
    // sizes 10 and 20 give -1 ascending and +1 descending, so the 20 row comes first.
    return Compare(a, b, column) * direction_ < 0;
  });
  std::vector<TJamShellListItem> sorted;
  sorted.reserve(items_.size());
  std::vector<int> newRow(items_.size());
  for (size_t i = 0; i < order.size(); ++i) {
    // newRow maps old row to new row: an order of {2, 0, 1} gives newRow[2]=0, newRow[0]=1 and
    // newRow[1]=2.
    newRow[static_cast<size_t>(order[i])] = static_cast<int>(i);
    sorted.push_back(std::move(items_[static_cast<size_t>(order[i])]));
  }
  items_ = std::move(sorted);
  const QModelIndexList old = persistentIndexList();
  QModelIndexList moved;
  // Persistent indexes still hold old row numbers, which newRow moves to their new places while
  // keeping each column.
  for (const QModelIndex& i : old) moved << index(newRow[static_cast<size_t>(i.row())], i.column());
  changePersistentIndexList(old, moved);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace mirvanel
