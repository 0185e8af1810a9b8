// The plug-in page (filled on its first showing) and the preferred previews.
#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QProcess>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

#include "client/dialogs/MessageBoxes.h"
#include "client/dialogs/Tfrmoption.h"
#include "engine/TPluginManager.h"
#include "platform/Folders.h"

namespace mirvanel {

namespace {

// The default limit for one library: 10000 ms.
constexpr int kDetailsTimeoutMs = 10000;

std::string& DetailsProgram() {
  // A function-local static shared by every dialog. When it is empty, ReadNextPlugin uses the
  // helper in the program folder.
  static std::string path;
  return path;
}

int& DetailsTimeLimit() {
  static int milliseconds = kDetailsTimeoutMs;
  return milliseconds;
}

// When there is no '/', npos + 1 wraps to 0 and the whole path is returned. For example, "a/b.dll"
// gives "b.dll".
std::string NameOf(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

// The explicit length keeps the whole string, embedded zero bytes included.
QString Text(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QIcon IconOf(const TPluginListInfo& info) {
  // A record without pixels gives a null icon, and the row shows none.
  if (info.iconPixels.empty()) return {};
  // The copy the record owns outlives this image: QImage does not take it.
  QImage image(reinterpret_cast<const uchar*>(info.iconPixels.data()), info.iconWidth, info.iconHeight,
               info.iconWidth * 4, QImage::Format_ARGB32);
  // Scaled to 16x16 keeping the aspect ratio, matching listView1_'s icon size.
  return QIcon(QPixmap::fromImage(image.copy()).scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

}  // namespace

// The page starts empty; rows arrive one by one from FillPluginPage after the page is first shown.
QWidget* Tfrmoption::PluginPage() {
  auto* page = new QWidget;
  page->setObjectName("TabSheet6");
  auto* l = new QVBoxLayout(page);
  listView1_ = new QTreeWidget;
  listView1_->setObjectName("ListView1");
  listView1_->setRootIsDecorated(false);
  listView1_->setSelectionBehavior(QAbstractItemView::SelectRows);
  listView1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  listView1_->setIconSize(QSize(16, 16));
  listView1_->setHeaderLabels({QStringLiteral("이름"), QStringLiteral("파일이름"), QStringLiteral("플러그인 버젼"),
                               QStringLiteral("사용여부"), QStringLiteral("최소버젼")});
  listView1_->setColumnWidth(0, 150);
  listView1_->setColumnWidth(1, 150);
  listView1_->setColumnWidth(2, 100);
  listView1_->setColumnWidth(3, 80);
  // This minimum size gives the page its height while it has no rows.
  listView1_->setMinimumSize(560, 240);
  popupMenu1_ = new QMenu(this);
  popupMenu1_->setObjectName("PopupMenu1");
  n1_ = popupMenu1_->addAction(QStringLiteral("세부정보 보기"));
  n1_->setObjectName("N1");
  n2_ = popupMenu1_->addAction(QStringLiteral("사용하기"));
  n2_->setObjectName("N2");
  n2_->setCheckable(true);
  // aboutToShow refreshes the enabled and checked states before every showing.
  connect(popupMenu1_, &QMenu::aboutToShow, this, &Tfrmoption::PopupMenu1Popup);
  connect(n1_, &QAction::triggered, this, &Tfrmoption::N1Click);
  connect(n2_, &QAction::triggered, this, &Tfrmoption::N2Click);
  listView1_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(listView1_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { popupMenu1_->popup(listView1_->viewport()->mapToGlobal(at)); });
  l->addWidget(listView1_, 1);
  l->addWidget(new QLabel(QStringLiteral("사용여부 변경은 프로그램 재시작후에 적용됩니다.")));
  return page;
}

Tfrmoption::~Tfrmoption() {
  // Before the page goes: the helper's end must not reach a half-gone dialog.
  if (QProcess* helper = std::exchange(pluginHelper_, nullptr)) {
    // Removes the lambdas that have this dialog as context, so killing the helper cannot call
    // PluginAnswered.
    helper->disconnect(this);
    delete helper;  // kills it
  }
}

// The setting is static, so it applies to every dialog created afterwards.
void Tfrmoption::SetDetailsProgram(std::string path) { DetailsProgram() = std::move(path); }

void Tfrmoption::SetDetailsTimeLimit(int milliseconds) { DetailsTimeLimit() = milliseconds; }

// Each library is asked in a process of its own, one after the other, while
// the dialog goes on: a library that crashes, hangs or throws there is left
// out and the rows keep the folder's order.
void Tfrmoption::FillPluginPage() {
  const std::vector<std::string> files = FindPluginFiles(plugins_.Folder());
  // The list is stored reversed, so pop_back yields the folder's order. Files a, b, c become c, b,
  // a, and a is taken first.
  unreadPlugins_.assign(files.rbegin(), files.rend());
  ReadNextPlugin();
}

void Tfrmoption::ReadNextPlugin() {
  if (unreadPlugins_.empty()) {
    // With no libraries left, the placeholder row goes, and PluginPageReading turns false.
    delete readingRow_;
    readingRow_ = nullptr;
    return;
  }
  const std::string path = unreadPlugins_.back();
  unreadPlugins_.pop_back();
  // One placeholder row is appended and reused for every library. Real rows are inserted above it.
  if (!readingRow_) readingRow_ = new QTreeWidgetItem(listView1_);
  // With only ItemIsEnabled set, the placeholder row cannot be selected.
  readingRow_->setFlags(Qt::ItemIsEnabled);
  readingRow_->setText(0, QStringLiteral("읽는 중"));
  readingRow_->setText(1, Text(NameOf(path)));
  const std::string program =
      DetailsProgram().empty() ? ProgramFolder() + "/" + kPluginDetailsProgram : DetailsProgram();
  auto* helper = new QProcess(this);
  // Marks the current helper; PluginAnswered ignores any other.
  pluginHelper_ = helper;
  helper->setProcessChannelMode(QProcess::SeparateChannels);
  // Standard error is discarded; only standard output is parsed.
  helper->setStandardErrorFile(QProcess::nullDevice());
  connect(helper, &QProcess::finished, this, [this, helper](int code, QProcess::ExitStatus status) {
    // Only a normal exit with code 0 counts as success.
    PluginAnswered(helper, status == QProcess::NormalExit && code == 0);
  });
  connect(helper, &QProcess::errorOccurred, this, [this, helper](QProcess::ProcessError error) {
    // A helper that fails to start never emits finished, so it is answered here. Other errors end
    // in finished.
    if (error == QProcess::FailedToStart) PluginAnswered(helper, false);
  });
  // A library that hangs is dropped; its end comes back as a crash.
  QTimer::singleShot(DetailsTimeLimit(), helper, [helper] { helper->kill(); });
  helper->start(QFile::decodeName(program.c_str()), {QFile::decodeName(path.c_str())});
}

void Tfrmoption::PluginAnswered(QProcess* helper, bool exitedWell) {
  // A second or late signal from a helper already answered is ignored.
  if (helper != pluginHelper_) return;
  pluginHelper_ = nullptr;
  // deleteLater is used because this runs inside the helper's own signal.
  helper->deleteLater();
  std::optional<TPluginListInfo> info;
  if (exitedWell) {
    const QByteArray out = helper->readAllStandardOutput();
    // An output that does not parse gives no value, and that library gets no row.
    info = ParsePluginListInfoText(std::string_view(out.constData(), static_cast<std::size_t>(out.size())));
  }
  if (info) {
    // The enabled state comes from the manager's switched-off list, not from the helper.
    info->Enabled = !plugins_.IsSwitchedOff(info->FileName);
    pluginRows_.push_back(std::move(*info));
    const int row = static_cast<int>(pluginRows_.size()) - 1;
    auto* item = new QTreeWidgetItem;
    // The new row goes in at the index of its record, just above the placeholder. With 2 rows
    // read, it goes in at 2 and the placeholder moves to 3.
    listView1_->insertTopLevelItem(row, item);
    item->setIcon(0, IconOf(pluginRows_.back()));
    ShowPluginRow(row);
  }
  // The reading continues whether or not this library gave a row.
  ReadNextPlugin();
}

void Tfrmoption::ShowPluginRow(int row) {
  const TPluginListInfo& info = pluginRows_[static_cast<std::size_t>(row)];
  QTreeWidgetItem* item = listView1_->topLevelItem(row);
  item->setText(0, Text(info.Title));
  item->setText(1, Text(info.FileName));
  item->setText(2, Text(info.Version));
  item->setText(3, info.Enabled ? QStringLiteral("O") : QStringLiteral("X"));
  item->setText(4, Text(info.MinVersion));
}

void Tfrmoption::PopupMenu1Popup() {
  const int row = listView1_->indexOfTopLevelItem(listView1_->currentItem());
  // Only selected real rows count. The placeholder sits at index pluginRows_.size() and is
  // excluded.
  const bool selected = row >= 0 && row < static_cast<int>(pluginRows_.size()) && listView1_->currentItem()->isSelected();
  n1_->setEnabled(selected);
  n2_->setEnabled(selected);
  n2_->setChecked(selected && pluginRows_[static_cast<std::size_t>(row)].Enabled);
}

void Tfrmoption::N1Click() {
  const int row = listView1_->indexOfTopLevelItem(listView1_->currentItem());
  if (row < 0 || row >= static_cast<int>(pluginRows_.size())) return;
  const TPluginListInfo& i = pluginRows_[static_cast<std::size_t>(row)];
  const QString text = QStringLiteral("이름: ") + Text(i.Title) + QStringLiteral("\r\n\r\n아이디: ") + Text(i.FileName) +
                       QStringLiteral("\r\n\r\n제작자: ") + Text(i.Author) + QStringLiteral("\r\n\r\n저작권: ") +
                       Text(i.Company) + QStringLiteral("\r\n\r\n설명: ") + Text(i.Description) +
                       QStringLiteral("\r\n\r\n플러그인 버젼: ") + Text(i.Version) +
                       QStringLiteral("\r\n\r\n최소 미르바넬 버젼: ") + Text(i.MinVersion);
  MessageBoxes::Information(this, text);
}

void Tfrmoption::N2Click() {
  const int row = listView1_->indexOfTopLevelItem(listView1_->currentItem());
  if (row < 0 || row >= static_cast<int>(pluginRows_.size())) return;
  TPluginListInfo& info = pluginRows_[static_cast<std::size_t>(row)];
  // The choice changes only in memory. It is written on OK by SavePluginChoices and takes effect
  // after a restart.
  info.Enabled = !info.Enabled;
  ShowPluginRow(row);
}

void Tfrmoption::SavePluginChoices() {
  // While libraries are still being read, those not read keep their choice.
  if (PluginPageReading()) {
    for (const TPluginListInfo& info : pluginRows_) plugins_.SetSwitchedOff(info.FileName, !info.Enabled);
  } else {
    // Once every library has been read, the list is cleared and rebuilt from the rows alone.
    plugins_.ClearSwitchedOff();
    for (const TPluginListInfo& info : pluginRows_)
      if (!info.Enabled) plugins_.SetSwitchedOff(info.FileName, true);
  }
  // Saved on each OK for which the plug-in page was filled.
  plugins_.SaveSwitchedOff();
}

void Tfrmoption::FillPreferPreview() {
  // One row per record in the same order, so a row index is also a record index, which N3Click
  // relies on.
  listView2_->clear();
  for (const TPreferPreview& p : plugins_.PreferPreviews())
    new QTreeWidgetItem(listView2_, {Text(p.extension), Text(p.name), Text(p.title)});
}

void Tfrmoption::N3Click() {
  QTreeWidgetItem* item = listView2_->currentItem();
  const int row = listView2_->indexOfTopLevelItem(item);
  const auto& records = plugins_.PreferPreviews();
  // A real, selected row is needed.
  if (row < 0 || !item->isSelected() || row >= static_cast<int>(records.size())) return;
  // No, Escape or closing the box leaves the record in place.
  if (!MessageBoxes::Question(this, QStringLiteral("삭제하시겠습니까?"), DefaultAnswer::Yes)) return;
  // The rows are the records in list order; the bytes of the file are kept.
  const std::string extension = records[static_cast<std::size_t>(row)].extension;
  plugins_.DeletePreferPreview(extension);
  // Every record of that extension went: the list is rebuilt, not one row cut.
  FillPreferPreview();
}

}  // namespace mirvanel
