/*
 * Backs the file list with rows_, which holds each row's file record and folder path, and icons_,
 * which runs parallel to it and holds a cached icon index, or -1 until data first needs one. Rows
 * come in whole through SetRows, singly through Append, or batched through AppendSoon. AppendSoon
 * gathers rows in waiting_ and inserts them at most once per period through waitTimer_. Append,
 * Remove, Replace and Sort first flush waiting_, so pending rows keep their place at the end
 * before any edit. Sort reorders both vectors together and remaps persistent indexes to the new
 * rows.
 */
#include "client/main/FileListModel.h"

#include <algorithm>
#include <numeric>
#include <set>

#include <QMimeData>

#include "client/widgets/FileIconIndex.h"
#include "common/LocalDateText.h"
#include "common/TextHelpers.h"
#include "platform/shell/ShellIconCache.h"

namespace mirvanel {

namespace {

// Three-way comparison of the lower-cased texts, giving -1, 0 or 1.
int CompareText(const std::string& a, const std::string& b) {
  const std::string la = LowerCase(a);
  const std::string lb = LowerCase(b);
  return la < lb ? -1 : (la == lb ? 0 : 1);
}

// From the last "." on; empty when the name has none.
std::string Extension(const std::string& name) {
  // ".bashrc" gives the whole name, and "a.tar.gz" gives ".gz".
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

constexpr int kAppendPeriodMs = 200;

// A three-way result built from operator< alone.
template <class T>
int Order(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

FileListModel::FileListModel(QObject* parent) : QAbstractTableModel(parent) {
  // Each timeout flushes once; AppendSoon starts the timer again only when needed.
  waitTimer_.setSingleShot(true);
  connect(&waitTimer_, &QTimer::timeout, this, &FileListModel::AddWaitingRows);
}

void FileListModel::SetRows(std::vector<FileListRow> rows, bool searchColumn) {
  waiting_.clear();  // a refill reads them from the catalogue with the rest
  waitTimer_.stop();
  beginResetModel();
  rows_ = std::move(rows);
  // -1 marks every icon as not yet looked up.
  icons_.assign(rows_.size(), -1);
  searchColumn_ = searchColumn;
  endResetModel();
}

const FileListRow* FileListModel::Row(int row) const {
  // Null for any row outside 0 to Count()-1.
  if (row < 0 || row >= Count()) return nullptr;
  return &rows_[static_cast<size_t>(row)];
}

int FileListModel::Append(FileListRow row) {
  // Pending rows go in first so that this row lands after them, in arrival order.
  AddWaitingRows();
  const int at = Count();
  beginInsertRows({}, at, at);
  rows_.push_back(std::move(row));
  icons_.push_back(-1);
  endInsertRows();
  return at;
}

void FileListModel::AppendSoon(FileListRow row) {
  waiting_.push_back(std::move(row));
  // The running timer will insert this row with the others.
  if (waitTimer_.isActive()) return;
  // The first row after a quiet spell shows at once; the ones that follow it
  // closely wait for the period to end.
  if (!sinceAdded_.isValid() || sinceAdded_.elapsed() >= kAppendPeriodMs) {
    AddWaitingRows();
    return;
  }
  // Waits only for the rest of the period; for example, 50 ms after the last insertion the timer
  // is set to 150 ms. max keeps the delay at zero or more if time has run past the period since
  // the check.
  waitTimer_.start(static_cast<int>(std::max<qint64>(0, kAppendPeriodMs - sinceAdded_.elapsed())));
}

void FileListModel::AddWaitingRows() {
  waitTimer_.stop();
  if (waiting_.empty()) return;
  // Restarted on each insertion, so AppendSoon measures the period from the latest batch.
  sinceAdded_.start();
  const int first = Count();
  // waiting_ is not empty here, so last is at least first.
  const int last = first + static_cast<int>(waiting_.size()) - 1;
  beginInsertRows({}, first, last);
  for (FileListRow& row : waiting_) rows_.push_back(std::move(row));
  icons_.resize(rows_.size(), -1);
  waiting_.clear();
  endInsertRows();
  emit RowsAppended(first, last);
}

// Counts letters as UTF-8 code points by skipping continuation bytes (10xxxxxx); "가a" is four
// bytes but two letters. On a tie the earlier row keeps the name, and *name stays untouched when
// no name has a letter.
std::size_t FileListModel::LongestName(std::span<const FileListRow> rows, const std::string** name) {
  std::size_t longest = 0;
  for (const FileListRow& row : rows) {
    std::size_t letters = 0;
    for (const char c : row.file.filename)
      if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++letters;
    if (letters > longest) {
      longest = letters;
      if (name) *name = &row.file.filename;
    }
  }
  return longest;
}

void FileListModel::Remove(int row) {
  AddWaitingRows();
  if (row < 0 || row >= Count()) return;
  beginRemoveRows({}, row, row);
  rows_.erase(rows_.begin() + row);
  icons_.erase(icons_.begin() + row);
  endRemoveRows();
}

void FileListModel::Replace(int row, const Tfilerec& file) {
  AddWaitingRows();
  if (row < 0 || row >= Count()) return;
  rows_[static_cast<size_t>(row)].file = file;
  // The icon is looked up again because the file name may have changed.
  icons_[static_cast<size_t>(row)] = -1;
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void FileListModel::SetSizeStyle(int style) {
  if (style == sizeStyle_) return;
  sizeStyle_ = style;
  // Only the size column depends on the style.
  if (!rows_.empty()) emit dataChanged(index(0, 1), index(Count() - 1, 1));
}

// Any key other than size, date or extension compares names; descending negates the result.
int FileListModel::Compare(const FileListRow& a, const FileListRow& b, int key, bool descending) {
  int result = 0;
  switch (key) {
    case kSortSize:
      result = Order(a.file.size, b.file.size);
      break;
    case kSortDate:
      result = Order(a.file.wdate, b.file.wdate);
      break;
    case kSortExtension:
      result = CompareText(Extension(a.file.filename), Extension(b.file.filename));
      break;
    default:
      result = CompareText(a.file.filename, b.file.filename);
      break;
  }
  return descending ? -result : result;
}

void FileListModel::Sort(int key, bool descending) {
  AddWaitingRows();
  std::vector<int> order(rows_.size());
  std::iota(order.begin(), order.end(), 0);
  if (key == kSortSize || key == kSortDate) {
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      return Compare(rows_[static_cast<size_t>(a)], rows_[static_cast<size_t>(b)], key, descending) < 0;
    });
  } else {
    // Texts compare as Compare does, lower-cased once per row rather than
    // once per comparison.
    std::vector<std::string> texts(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i) {
      const std::string& name = rows_[i].file.filename;
      texts[i] = LowerCase(key == kSortExtension ? Extension(name) : name);
    }
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      const std::string& ta = texts[static_cast<size_t>(a)];
      const std::string& tb = texts[static_cast<size_t>(b)];
      // Descending swaps the operands rather than negating, so equal texts keep their original
      // order under stable_sort.
      return descending ? tb < ta : ta < tb;
    });
  }
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  std::vector<FileListRow> rows;
  std::vector<int> icons;
  // newRowOf maps each old row number to its row after sorting.
  std::vector<int> newRowOf(rows_.size());
  rows.reserve(rows_.size());
  for (size_t i = 0; i < order.size(); ++i) {
    rows.push_back(std::move(rows_[static_cast<size_t>(order[i])]));
    icons.push_back(icons_[static_cast<size_t>(order[i])]);
    newRowOf[static_cast<size_t>(order[i])] = static_cast<int>(i);
  }
  rows_ = std::move(rows);
  icons_ = std::move(icons);
  // Persistent indexes still carry old row numbers; each is moved to its new row, and invalid ones
  // stay invalid.
  const QModelIndexList before = persistentIndexList();
  QModelIndexList after;
  for (const QModelIndex& i : before)
    after.push_back(i.isValid() ? index(newRowOf[static_cast<size_t>(i.row())], i.column()) : QModelIndex());
  changePersistentIndexList(before, after);
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Groups digits by threes from the right; for 1234567 commas go before i=1 and i=4, where 6 and 3
// digits remain, giving "1,234,567".
QString FileListModel::SeparatedSize(std::int64_t size) {
  const std::string digits = std::to_string(size < 0 ? -size : size);
  QString out = size < 0 ? QStringLiteral("-") : QString();
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += QLatin1Char(',');
    out += QLatin1Char(digits[i]);
  }
  return out;
}

// Style 0 gives grouped digits, style 1 the FormatFileSize text, and any other style both, as
// "grouped (text)".
QString FileListModel::SizeText(std::int64_t size, int style) {
  if (style == 0) return SeparatedSize(size);
  std::string text;
  FormatFileSize(size, text);
  if (style == 1) return QString::fromStdString(text);
  return QStringLiteral("%1 (%2)").arg(SeparatedSize(size), QString::fromStdString(text));
}

QString FileListModel::DateText(double date) { return QString::fromStdString(FormatLocalDateTime(date)); }

int FileListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

int FileListModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  // The fourth column, the folder path, exists only for search results.
  return searchColumn_ ? 4 : 3;
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
  const FileListRow* row = Row(index.row());
  if (!row) return {};
  if (role == Qt::DisplayRole) {
    switch (index.column()) {
      case 0:
        return QString::fromStdString(row->file.filename);
      case 1:
        return SizeText(row->file.size, sizeStyle_);
      case 2:
        return DateText(row->file.wdate);
      case 3:
        return QString::fromStdString(row->folderPath);
      default:
        return {};
    }
  }
  if (role == Qt::DecorationRole && index.column() == 0) {
    // Looked up once per row and kept until Replace or SetRows resets it to -1.
    int& icon = icons_[static_cast<size_t>(index.row())];
    if (icon < 0) icon = GetFileIconIndex(row->file.filename, 0);
    return ShellIconCache::instance().icon(icon);
  }
  if (role == Qt::TextAlignmentRole && index.column() == 1)
    return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
  return {};
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case 0:
      return QStringLiteral("파일이름");
    case 1:
      return QStringLiteral("크기");
    case 2:
      return QStringLiteral("날짜");
    case 3:
      return QStringLiteral("저장된 폴더");
    default:
      return {};
  }
}

Qt::ItemFlags FileListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

QStringList FileListModel::mimeTypes() const { return {QString::fromLatin1(kStoredFilesMime)}; }

// Selected cells become sorted, distinct row numbers joined by commas; cells in rows 5, 2 and 5
// give "2,5".
QMimeData* FileListModel::mimeData(const QModelIndexList& indexes) const {
  std::set<int> rows;
  for (const QModelIndex& i : indexes)
    if (i.isValid()) rows.insert(i.row());
  QByteArray text;
  for (int row : rows) {
    if (!text.isEmpty()) text += ',';
    text += QByteArray::number(row);
  }
  auto* mime = new QMimeData;
  mime->setData(QString::fromLatin1(kStoredFilesMime), text);
  return mime;
}

Qt::DropActions FileListModel::supportedDragActions() const { return Qt::CopyAction | Qt::MoveAction; }

}  // namespace mirvanel
