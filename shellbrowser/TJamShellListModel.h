// The rows of a TJamShellList, shared by its four view styles. Sorting keeps
// the parent entry first and compares sizes and dates as numbers.
#pragma once

#include <QAbstractTableModel>
#include <QHash>
#include <QPixmap>

#include <functional>
#include <vector>

#include "shellbrowser/TJamShellListItem.h"

namespace mirvanel {

// Table model over items_; views read rows through data() and flags(), while every shell action
// leaves through the optional std::function hooks below.
class TJamShellListModel : public QAbstractTableModel {
  Q_OBJECT
public:
  explicit TJamShellListModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QStringList mimeTypes() const override;
  Qt::DropActions supportedDropActions() const override;
  bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                       const QModelIndex& parent) const override;
  bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                    const QModelIndex& parent) override;

  void SetItems(std::vector<TJamShellListItem> items);
  const std::vector<TJamShellListItem>& Items() const { return items_; }
  // at() throws std::out_of_range for a row outside the list.
  TJamShellListItem& Item(int row) { return items_.at(static_cast<size_t>(row)); }
  const TJamShellListItem& Item(int row) const { return items_.at(static_cast<size_t>(row)); }
  int RowOf(const std::string& segment) const;  // -1 when absent
  void Append(TJamShellListItem item);
  void RemoveRows(const std::vector<int>& rows);
  void RowChanged(int row);
  void AllChanged();  // every row's look (check boxes, thumbnails) may differ

  // direction +1 or -1; keeps persistent indexes (and so the selection).
  void Sort(int column, int direction);
  static int Compare(const TJamShellListItem& a, const TJamShellListItem& b, int column);

  // Also clamps Sort's column and bounds the dataChanged ranges; data() has text only for columns
  // 0 to 3.
  int Columns = 4;
  // Together with each item's isFileSystem, decides whether the name cell is editable.
  bool Editable = true;
  bool Checkboxes = false;
  bool ThumbnailsShown = false;
  // Size of thumbnails and their placeholders; a change empties the placeholder cache on the next
  // request.
  QSize ThumbnailSize{100, 100};
  // Returns the row's state and may clear *shown to hide its box; asked only while Checkboxes is
  // on.
  std::function<Qt::CheckState(const TJamShellListItem&, bool* shown)> CheckState;
  std::function<void(const TJamShellListItem&, bool checked)> Toggle;
  // Gets the row and the new caption; its result becomes setData's result.
  std::function<bool(int row, const QString& newName)> Rename;
  // Gets the row dropped on, or -1 for the empty area; what it returns is ignored.
  std::function<bool(const QMimeData*, Qt::DropAction, int row)> Drop;
  // Called from data() during painting for rows whose picture is missing.
  std::function<void(int row)> WantThumbnail;

private:
  QPixmap placeholder(int icon) const;

  std::vector<TJamShellListItem> items_;
  // Mutable because placeholder() fills it from the const data().
  mutable QHash<int, QPixmap> placeholders_;
  int sortColumn_ = 0;
  int direction_ = 1;
};

}  // namespace mirvanel
