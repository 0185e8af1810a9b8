/*
 * Edits seed files in two lists. The lower list is filled from a seed file read through a reader
 * interface the host provides. Its selected rows are copied into the upper list, which is then
 * reordered, pruned, sorted and written out as a new seed file through SeedImage and an atomic
 * file write. Every row is a TseedRow that keeps its full record, addresses included, so sorting
 * and saving work from the record rather than the shown text. UpdateMenus recomputes which menu
 * items are enabled when the selection changes, when a menu opens and again before any action
 * runs. Window geometry, maximised state and the upper list's height are read from host settings
 * when the dialog is built and written back when it is destroyed.
 */
#include "plugin/media/windows/Tfrmseed.h"

#include <QAction>
#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QMenu>
#include <QSplitter>
#include <QStyle>
#include <QDir>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "common/ComPtr.h"
#include "common/PluginInterfaces.h"
#include "common/SeedFormat.h"
#include "common/RecordText.h"
#include "platform/FileIO.h"
#include "plugin/media/core/ThousandsText.h"
#include "plugin/media/windows/FennimoContext.h"
#include "plugin/media/windows/Tfrmseedinfo.h"

namespace mirvanel::fennimo {

namespace {

QString Grouped(std::int64_t n) { return QString::fromStdString(ThousandsText(n)); }

// Only ASCII capitals are folded, and all other bytes, such as UTF-8 Hangul, are compared as they
// are; a shorter prefix sorts first, so "ab" comes before "ABC".
int CompareNoCase(const std::string& a, const std::string& b) {
  std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

// Column 0 compares names, 1 sizes and 2 part counts, and any other column compares dates.
int Compare(const TseedRecord& a, const TseedRecord& b, int column) {
  switch (column) {
    case 0: return CompareNoCase(a.name, b.name);
    case 1: return a.size == b.size ? 0 : a.size < b.size ? -1 : 1;
    case 2: return a.partCount == b.partCount ? 0 : a.partCount < b.partCount ? -1 : 1;
    default: return a.date == b.date ? 0 : a.date < b.date ? -1 : 1;
  }
}

}  // namespace

// The shown texts are built once from the record, with the size grouped and right-aligned like the
// part count.
TseedRow::TseedRow(TseedRecord r) : record(std::move(r)) {
  setText(0, QString::fromStdString(record.name));
  setText(1, Grouped(record.size));
  setText(2, QString::number(record.partCount));
  setText(3, Tfrmseed::DateText(record.date));
  setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
  setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
}

QString Tfrmseed::DateText(TDateTime value) {
  // Days since 1899-12-30, the fraction the time of day.
  if (!std::isfinite(value) || std::fabs(value) > 3e6) return {};
  // Non-finite values and values beyond 3e6 in size show as empty text. The whole part counts days
  // and the fraction counts milliseconds: 2.5 gives noon on 1900-01-01, and -0.25 floors to the
  // day before the base plus 0.75 of a day, which is 18:00.
  double days = std::floor(value);
  qint64 ms = std::llround((value - days) * 86400000.0);
  QDateTime t(QDate(1899, 12, 30).addDays(static_cast<qint64>(days)), QTime(0, 0));
  return QLocale().toString(t.addMSecs(ms), QLocale::ShortFormat);
}

Tfrmseed::Tfrmseed(const FennimoContext& context, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint), context_(context) {
  setWindowTitle("알맹이파일 편집");
  setSizeGripEnabled(true);
  Splitter1 = new QSplitter(Qt::Vertical, this);
  ListView1 = MakeList("(새로운 알맹이) 파일이름");
  ListView2 = MakeList("(기존 알맹이) 파일이름");
  Splitter1->addWidget(ListView1);
  Splitter1->addWidget(ListView2);
  Splitter1->setChildrenCollapsible(false);
  Splitter1->setStretchFactor(0, 0);
  Splitter1->setStretchFactor(1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Splitter1);

  PopupMenu1 = new QMenu(this);
  PopupMenu2 = new QMenu(this);
  N1 = AddItem(PopupMenu2, ListView2, "알맹이파일 불러오기", {}, &Tfrmseed::N1Click);
  N2 = AddItem(PopupMenu2, ListView2, "선택한거 추가", {}, &Tfrmseed::N2Click);
  N3 = AddItem(PopupMenu2, ListView2, "알맹이파일 정보", {}, &Tfrmseed::N3Click);
  N8 = AddItem(PopupMenu2, ListView2, "모두선택", QKeySequence(Qt::CTRL | Qt::Key_A), &Tfrmseed::N8Click);
  N5 = AddItem(PopupMenu1, ListView1, "저장하기", {}, &Tfrmseed::N5Click);
  N4 = AddItem(PopupMenu1, ListView1, "삭제", QKeySequence(Qt::Key_Delete), &Tfrmseed::N4Click);
  N6 = AddItem(PopupMenu1, ListView1, "위로 이동", QKeySequence(Qt::ALT | Qt::Key_Up), &Tfrmseed::N6Click);
  N7 = AddItem(PopupMenu1, ListView1, "아래로 이동", QKeySequence(Qt::ALT | Qt::Key_Down), &Tfrmseed::N7Click);
  N9 = AddItem(PopupMenu1, ListView1, "모두선택", QKeySequence(Qt::CTRL | Qt::Key_A), &Tfrmseed::N9Click);
  for (auto [list, menu] : {std::pair{ListView1, PopupMenu1}, std::pair{ListView2, PopupMenu2}}) {
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QWidget::customContextMenuRequested, this,
            [this, list, menu](const QPoint& at) { menu->popup(list->viewport()->mapToGlobal(at)); });
    connect(menu, &QMenu::aboutToShow, this, [this] { UpdateMenus(); });
    connect(list, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateMenus(); });
    connect(list->header(), &QHeaderView::sectionClicked, this, [this, list](int c) { ColumnClick(list, c); });
  }

  // FormCreate
  HostSettings store = context_.Store();
  // Each value is bounded as it is read; with nothing stored, the dialog is 731 by 539 at 50, 50.
  setGeometry(store.ReadInteger("frmseedleft", 50, -32768, 32767), store.ReadInteger("frmseedtop", 50, -32768, 32767),
              store.ReadInteger("frmseedwidth", 731, 100, 32767), store.ReadInteger("frmseedheight", 539, 100, 32767));
  const int upper = std::max(30, store.ReadInteger("listview1height", 155, -32768, 32767));
  // The upper list gets its stored height, but at least 30, and the lower list takes what remains
  // below the handle, also at least 30.
  Splitter1->setSizes({upper, std::max(30, height() - upper - Splitter1->handleWidth())});
  if (store.ReadInteger("frmseedmax", 0, 0, 1) == 1) setWindowState(windowState() | Qt::WindowMaximized);
  UpdateMenus();
}

Tfrmseed::~Tfrmseed() { SaveSettings(); }

void Tfrmseed::SaveSettings() {
  HostSettings store = context_.Store();
  const bool maximised = isMaximized();
  // Geometry is stored only in the normal state, so closing while maximised or minimised keeps the
  // last normal size and position.
  if (!maximised && !isMinimized()) {
    store.WriteInteger("frmseedleft", geometry().x());
    store.WriteInteger("frmseedtop", geometry().y());
    store.WriteInteger("frmseedwidth", width());
    store.WriteInteger("frmseedheight", height());
  }
  store.WriteInteger("frmseedmax", maximised ? 1 : 0);
  store.WriteInteger("listview1height", ListView1->height());
}

QTreeWidget* Tfrmseed::MakeList(const QString& firstCaption) {
  auto* list = new QTreeWidget(this);
  list->setMinimumHeight(30);
  list->setColumnCount(4);
  list->setHeaderLabels({firstCaption, "크기", "분할파일수", "날짜"});
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Built-in sorting stays off, so rows change order only through ColumnClick and Move.
  list->setSortingEnabled(false);
  list->header()->setSectionsClickable(true);
  list->header()->setSortIndicatorShown(false);
  list->setColumnWidth(0, 300);
  list->setColumnWidth(1, 110);
  list->setColumnWidth(2, 80);
  return list;
}

QAction* Tfrmseed::AddItem(QMenu* menu, QTreeWidget* list, const char* caption, const QKeySequence& key,
                           void (Tfrmseed::*handler)()) {
  auto* action = new QAction(QString::fromUtf8(caption), list);
  // The shortcut is attached to the list itself and scoped to it, so Ctrl+A selects all rows only
  // in the list that has focus.
  if (!key.isEmpty()) {
    action->setShortcut(key);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    list->addAction(action);
  }
  menu->addAction(action);
  // A shortcut may fire with the menu's state out of date: the rules are checked again.
  connect(action, &QAction::triggered, this, [this, action, handler] {
    UpdateMenus();
    if (action->isEnabled()) (this->*handler)();
  });
  return action;
}

std::vector<TseedRow*> Tfrmseed::Rows(QTreeWidget* list) {
  std::vector<TseedRow*> rows;
  // Every top-level item added in this file is a TseedRow, which the cast relies on.
  for (int i = 0; i < list->topLevelItemCount(); ++i) rows.push_back(static_cast<TseedRow*>(list->topLevelItem(i)));
  return rows;
}

// N1, N8 and N9 are never disabled; N3 needs both a title and a description from the last loaded
// file, and N6 and N7 need exactly one selected row.
void Tfrmseed::UpdateMenus() {
  const int selected1 = static_cast<int>(ListView1->selectedItems().size());
  N2->setEnabled(!ListView2->selectedItems().isEmpty());
  N3->setEnabled(!title_.isEmpty() && !description_.isEmpty());
  N5->setEnabled(selected1 > 0);
  N4->setEnabled(selected1 > 0);
  N6->setEnabled(selected1 == 1);
  N7->setEnabled(selected1 == 1);
}

void Tfrmseed::N1Click() {
  QString path = context_.prompts->ChooseOpenFile(this, kSeedFileFilter);
  if (!path.isEmpty()) OpenSeedFile(path);
}

void Tfrmseed::OpenSeedFile(const QString& path) {
  ComPtr<ISeedReadPlugin_V1> reader;
  void* object = nullptr;
  // With no host, a failed query or a null object, the user is told the reader is missing and both
  // lists stay as they were.
  if (!context_.host || context_.host->QueryInterface(ISeedReadPlugin_V1::IID, &object) != 0 || !object) {
    context_.prompts->ShowError(this, kSeedReaderMissingText);
    return;
  }
  reader = ComPtr<ISeedReadPlugin_V1>::Adopt(static_cast<ISeedReadPlugin_V1*>(object));
  // A failed load shows the reader's error text, empty when it gives none, and keeps the earlier
  // list, title and description.
  if (reader->LoadSeed(path.toStdString().c_str()) != 0) {
    const char* text = nullptr;
    reader->GetLastErrorText(&text);
    context_.prompts->ShowError(this, QString::fromUtf8(text ? text : ""));
    return;
  }
  const char* title = nullptr;
  const char* description = nullptr;
  reader->GetSeedInfo(&title, &description);
  title_ = QString::fromUtf8(title ? title : "");
  description_ = QString::fromUtf8(description ? description : "");
  const std::int32_t count = reader->GetFileCount();
  // Updates are paused while the lower list is cleared and refilled.
  ListView2->setUpdatesEnabled(false);
  ListView2->clear();
  QIcon icon = style()->standardIcon(QStyle::SP_FileIcon);
  for (std::int32_t i = 0; i < count; ++i) {
    TSeedFileRec rec{};
    // Entries the reader fails to return are skipped.
    if (reader->GetSeedFile(i, &rec) != 0) continue;
    TseedRecord r;
    r.name = std::string(FieldText(rec.name, kSeedFileNameMax));
    r.size = rec.size;
    r.partCount = rec.partCount;
    r.date = rec.date;
    for (std::int32_t j = 0; j < rec.partCount; ++j) {
      const char* address = nullptr;
      // Parts that fail or come back null are skipped, so parts can hold fewer addresses than
      // partCount.
      if (reader->GetSeedFilePart(i, j, &address) == 0 && address) r.parts.emplace_back(address);
    }
    auto* row = new TseedRow(std::move(r));
    row->setIcon(0, icon);
    ListView2->addTopLevelItem(row);
  }
  ListView2->setUpdatesEnabled(true);
  UpdateMenus();
}

void Tfrmseed::N2Click() {
  QIcon icon = style()->standardIcon(QStyle::SP_FileIcon);
  for (TseedRow* row : Rows(ListView2)) {
    if (!row->isSelected()) continue;
    // Rows are appended to the upper list as copies of the whole record, and the same entry can be
    // added more than once.
    auto* copy = new TseedRow(row->record);
    copy->setIcon(0, icon);
    ListView1->addTopLevelItem(copy);
  }
  UpdateMenus();
}

void Tfrmseed::N3Click() {
  Tfrmseedinfo dialog(this, false, context_.desktop, title_, description_);
  dialog.exec();
}

void Tfrmseed::N8Click() { ListView2->selectAll(); }
void Tfrmseed::N9Click() { ListView1->selectAll(); }

void Tfrmseed::N4Click() {
  // Deleting an item removes it from its list; the pointers are gathered first, so the loop never
  // walks a list it is changing.
  std::vector<TseedRow*> rows = Rows(ListView1);
  for (auto it = rows.rbegin(); it != rows.rend(); ++it)
    if ((*it)->isSelected()) delete *it;
  UpdateMenus();
}

void Tfrmseed::Move(int step) {
  QList<QTreeWidgetItem*> selected = ListView1->selectedItems();
  // Only a single selected row moves, and a move past either end does nothing.
  if (selected.size() != 1) return;
  const int from = ListView1->indexOfTopLevelItem(selected.front());
  const int to = from + step;
  if (to < 0 || to >= ListView1->topLevelItemCount()) return;
  ListView1->setUpdatesEnabled(false);
  QTreeWidgetItem* row = ListView1->takeTopLevelItem(from);
  ListView1->insertTopLevelItem(to, row);
  // The moved row is reselected and made current, so a repeated shortcut keeps moving the same
  // row: a row at 2 with step -1 lands at 1.
  ListView1->clearSelection();
  row->setSelected(true);
  ListView1->setCurrentItem(row);
  ListView1->setUpdatesEnabled(true);
}

void Tfrmseed::ColumnClick(QTreeWidget* list, int column) {
  // Column numbers outside 0 to 3 are ignored.
  if (column < 0 || column > 3) return;
  const bool upper = list == ListView1;
  (upper ? sortColumn1_ : sortColumn2_) = column;
  std::uint8_t& flag = (upper ? descending1_ : descending2_)[column];
  // Each click flips that list's flag for that column, so successive clicks on one column
  // alternate direction.
  flag = flag ? 0 : 1;
  const bool descending = flag == 1;
  std::vector<TseedRow*> rows = Rows(list);
  // A stable sort keeps rows that compare equal in their current order.
  std::stable_sort(rows.begin(), rows.end(), [&](TseedRow* a, TseedRow* b) {
    int c = Compare(a->record, b->record, column);
    return descending ? c > 0 : c < 0;
  });
  list->setUpdatesEnabled(false);
  // The selection is saved first; rows are then taken out rather than deleted, added back in
  // sorted order, and the saved selection is restored.
  QList<QTreeWidgetItem*> selected = list->selectedItems();
  while (list->topLevelItemCount() > 0) list->takeTopLevelItem(0);
  for (TseedRow* row : rows) list->addTopLevelItem(row);
  for (QTreeWidgetItem* row : selected) row->setSelected(true);
  list->setUpdatesEnabled(true);
}

void Tfrmseed::N5Click() {
  // The whole upper list is saved, though a selection is needed to start.
  if (ListView1->selectedItems().isEmpty()) return;
  Tfrmseedinfo info(this, true, context_.desktop);
  if (info.exec() != QDialog::Accepted) return;
  const std::string title = info.Title().toStdString();
  const std::string description = info.Description().toStdString();
  QString chosen = context_.prompts->ChooseSaveFile(this, QString(), QString(), kSeedFileFilter);
  if (chosen.isEmpty()) return;
  QFileInfo file(chosen);
  // The extension is always replaced by .mirvanel: "a.seed" becomes "a.mirvanel" and "x.tar.gz"
  // becomes "x.tar.mirvanel".
  QString path = file.dir().filePath(file.completeBaseName() + ".mirvanel");
  // The dialog asked about the name it showed; a changed name is asked about again.
  if (path != chosen && QFileInfo::exists(path) &&
      !context_.prompts->Confirm(this, QString("\"%1\" 파일이 이미 있습니다. 바꾸시겠습니까?").arg(path),
                                 DefaultAnswer::No))
    return;

  std::vector<TseedRow*> rows = Rows(ListView1);
  // The file's entry count is the number of rows in the upper list.
  SeedImage image(title, description, static_cast<std::int32_t>(rows.size()));
  for (TseedRow* row : rows) {
    const TseedRecord& r = row->record;
    // The count written is the addresses written, so the file always reads back.
    image.AddFile({r.name, r.size, static_cast<std::int32_t>(r.parts.size()), r.date, r.parts});
  }
  // On failure, the message adds the system text for the current errno.
  if (!WriteFileAtomic(path.toStdString(), image.Bytes(), 0644)) {
    context_.prompts->ShowError(
        this, QString::fromUtf8(kSeedSaveFailedText.data(), static_cast<int>(kSeedSaveFailedText.size())) + " (" +
                  QString::fromLocal8Bit(std::strerror(errno)) + ")");
    return;
  }
  context_.prompts->ShowInformation(this, "저장했습니다.");
}

}  // namespace mirvanel::fennimo
