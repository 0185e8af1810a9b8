// The rows of the stored-file list in display order: a folder's catalogue
// rows, a search result (with the holding folder as a fourth column) or the
// entries of an opened seed. Sorting reorders the rows themselves, so row
// numbers are display positions and a selection follows its rows.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include "client/main/FileListRow.h"

namespace mirvanel {

class FileListModel : public QAbstractTableModel {
  Q_OBJECT
public:
  enum SortKey { kSortName = 0, kSortSize = 1, kSortDate = 2, kSortExtension = 3 };

  explicit FileListModel(QObject* parent = nullptr);

  // Replaces every row; searchColumn adds the fourth column "저장된 폴더".
  void SetRows(std::vector<FileListRow> rows, bool searchColumn);
  bool SearchColumn() const { return searchColumn_; }
  const std::vector<FileListRow>& Rows() const { return rows_; }
  const FileListRow* Row(int row) const;
  int Count() const { return static_cast<int>(rows_.size()); }
  // Appends one row at the end; its number.
  int Append(FileListRow row);
  // Appends a row soon: rows that come in quick succession (the end of each
  // upload of a queue) reach the views together, so a long list is laid out
  // again a few times a second rather than once per row. Any other change
  // adds them first; a refill drops them.
  void AppendSoon(FileListRow row);
  void AddWaitingRows();
  int WaitingRows() const { return static_cast<int>(waiting_.size()); }
  void Remove(int row);
  // A renamed file: the row's record replaced, its texts redrawn.
  void Replace(int row, const Tfilerec& file);
  // c_viewfilesize: 0 separated digits, 1 short size text, other both.
  void SetSizeStyle(int style);

  // Stable: rows that compare equal keep their order.
  void Sort(int key, bool descending);
  // <0, 0, >0 as a sorts before, with, after b.
  static int Compare(const FileListRow& a, const FileListRow& b, int key, bool descending);
  static QString SizeText(std::int64_t size, int style);
  static QString SeparatedSize(std::int64_t size);
  static QString DateText(double date);
  // The most characters of a name among rows, and that name.
  static std::size_t LongestName(std::span<const FileListRow> rows, const std::string** name);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QStringList mimeTypes() const override;
  // The dragged rows' numbers; the rows are the list's selection.
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDragActions() const override;

signals:
  // Rows first..last were appended by AppendSoon.
  void RowsAppended(int first, int last);

private:
  std::vector<FileListRow> rows_;
  mutable std::vector<int> icons_;  // icon index per row, -1 until first drawn
  std::vector<FileListRow> waiting_;
  QTimer waitTimer_;
  QElapsedTimer sinceAdded_;
  bool searchColumn_ = false;
  int sizeStyle_ = 0;
};

}  // namespace mirvanel
