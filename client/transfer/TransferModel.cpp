/*
 * A two-level Qt item model. A top-level index carries a null internal pointer and stands for the
 * transfer at rows_[row], while a log-line index carries the Row that owns it, so index, parent,
 * rowCount and RowOf tell the two levels apart by that pointer alone. Rows are held through
 * unique_ptr, so a Row's address stays fixed while rows before it come and go, and Position turns
 * that address back into a current row number. AddRow, RemoveRow and AddLines each wrap their
 * change in the matching begin/end calls, so attached views stay in step.
 */
#include "client/transfer/TransferModel.h"

#include "client/transfer/BgrColor.h"
#include "client/transfer/TransferRowTexts.h"
#include "client/widgets/FileIconIndex.h"
#include "platform/shell/ShellIconCache.h"

namespace mirvanel {

namespace {

constexpr const char* kCaptions[kTransferColumns] = {"파일이름", "파일크기", "전송한 크기", "진행", "속도(kb/초)", "남은시간"};

}  // namespace

TransferModel::TransferModel(const TSimpleConfig& settings, QObject* parent)
    : QAbstractItemModel(parent), settings_(settings) {}

// Linear in the number of transfers; gives -1 once the row has been removed from rows_.
int TransferModel::Position(const Row* row) const {
  for (std::size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].get() == row) return static_cast<int>(i);
  return -1;
}

QModelIndex TransferModel::index(int row, int column, const QModelIndex& parent) const {
  if (row < 0 || column < 0 || column >= kTransferColumns) return {};
  if (!parent.isValid()) {
    if (row >= static_cast<int>(rows_.size())) return {};
    return createIndex(row, column, nullptr);
  }
  // A log row's internal pointer is its owner, so a non-null pointer on the parent means the
  // parent is itself a log row.
  if (parent.internalPointer()) return {};  // log rows have no children
  // parent.row() must be a current transfer position; at() throws otherwise.
  const Row* owner = rows_.at(static_cast<std::size_t>(parent.row())).get();
  if (row >= static_cast<int>(owner->log.size())) return {};
  // The child carries its owner's address rather than its position, so it still finds the right
  // Row after transfers above it are removed.
  return createIndex(row, column, const_cast<Row*>(owner));
}

QModelIndex TransferModel::parent(const QModelIndex& child) const {
  if (!child.isValid() || !child.internalPointer()) return {};
  const int position = Position(static_cast<const Row*>(child.internalPointer()));
  return position < 0 ? QModelIndex() : createIndex(position, 0, nullptr);
}

int TransferModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return static_cast<int>(rows_.size());
  // Only column 0 of a transfer row reports children; log rows report none.
  if (parent.internalPointer() || parent.column() != 0) return 0;
  return static_cast<int>(rows_.at(static_cast<std::size_t>(parent.row()))->log.size());
}

int TransferModel::columnCount(const QModelIndex&) const { return kTransferColumns; }

TransferModel::Row* TransferModel::RowOf(const QModelIndex& index, bool* isTransferRow) const {
  if (!index.isValid()) return nullptr;
  if (isTransferRow) *isTransferRow = index.internalPointer() == nullptr;
  if (index.internalPointer()) return static_cast<Row*>(index.internalPointer());
  return rows_.at(static_cast<std::size_t>(index.row())).get();
}

QIcon TransferModel::IconOf(const std::string& path) const {
  // The program's one icon list: a file not here (yet) gets its kind's icon.
  return ShellIconCache::instance().icon(GetFileIconIndex(path, 0));
}

QVariant TransferModel::data(const QModelIndex& index, int role) const {
  bool transferRow = false;
  const Row* row = RowOf(index, &transferRow);
  if (!row) return {};
  if (!transferRow) {
    const TTransLogLine& line = row->log.at(static_cast<std::size_t>(index.row()));
    switch (role) {
      case Qt::DisplayRole:
      case Qt::ToolTipRole:
        return index.column() == kColName ? QVariant(line.Text) : QVariant();
      case Qt::BackgroundRole:
        // Only error lines get a background; other log lines keep the view's default.
        if (line.Kind == TTransLogLine::Error) return BgrColor(settings_.c_transerrorcolor.load());
        return {};
      default:
        return {};
    }
  }
  switch (role) {
    case Qt::DisplayRole: {
      // Each call takes its own snapshot, so cells painted in one pass may show slightly different
      // moments of the transfer.
      const TtransrecData record = row->job->Record().Snapshot();
      // A failed or ended transfer moves nothing: no speed, no time left.
      if ((index.column() == kColSpeed || index.column() == kColRemaining) && (record.error || row->job->Finished()))
        return QString();
      return TransferCellText(record, index.column());
    }
    case Qt::ToolTipRole:
      return TransferHint(row->job->Record().Snapshot());
    case Qt::DecorationRole:
      if (index.column() != kColName) return {};
      return IconOf(row->job->Record().Snapshot().CurrentPath());
    case Qt::BackgroundRole:
      // Any kind other than Upload gets the download colour.
      return BgrColor(row->kind == JobKind::Upload ? settings_.c_transuploadcolor.load()
                                                   : settings_.c_transdowncolor.load());
    case kRatioRole:
      return ProgressRatio(row->job->Record().Snapshot());
    default:
      return {};
  }
}

QVariant TransferModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kTransferColumns) return {};
  return QString::fromUtf8(kCaptions[section]);
}

// Ids start at 1 and only grow, so an id is never reused: after AddRow gives 1, 2 and 3 and
// RemoveRow(2), the next AddRow returns 4, and a stale id finds nothing.
std::uint64_t TransferModel::AddRow(Ttransbase* job) {
  const int position = static_cast<int>(rows_.size());
  beginInsertRows({}, position, position);
  rows_.push_back(std::make_unique<Row>(Row{nextId_++, job, job->Kind(), {}}));
  endInsertRows();
  return rows_.back()->id;
}

void TransferModel::RemoveRow(std::uint64_t id) {
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i]->id != id) continue;
    beginRemoveRows({}, static_cast<int>(i), static_cast<int>(i));
    // Destroys the Row and its log lines; the job it points to is not deleted here.
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(i));
    endRemoveRows();
    return;
  }
}

TransferModel::Row* TransferModel::FindById(std::uint64_t id) {
  for (auto& row : rows_)
    if (row->id == id) return row.get();
  return nullptr;
}

// Null once the job's row is removed, which is how AddWaitingLog drops lines for a row that is
// gone.
TransferModel::Row* TransferModel::FindByJob(const Ttransbase* job) {
  for (auto& row : rows_)
    if (row->job == job) return row.get();
  return nullptr;
}

QModelIndex TransferModel::RowIndex(const Row* row) const {
  const int position = Position(row);
  return position < 0 ? QModelIndex() : createIndex(position, 0, nullptr);
}

void TransferModel::AddLine(Row* row, const QString& text, std::uint8_t kind) { AddLines(row, {{text, kind}}); }

void TransferModel::AddLines(Row* row, std::vector<TTransLogLine> lines) {
  const QModelIndex parent = RowIndex(row);
  // A removed row or an empty batch changes nothing and emits no signals; an empty batch would
  // otherwise announce a last row below the first.
  if (!parent.isValid() || lines.empty()) return;
  const int position = static_cast<int>(row->log.size());
  // With 3 lines already logged and 2 added, rows 3 to 4 are announced under the transfer row.
  beginInsertRows(parent, position, position + static_cast<int>(lines.size()) - 1);
  for (TTransLogLine& line : lines) row->log.push_back(std::move(line));
  endInsertRows();
}

}  // namespace mirvanel
