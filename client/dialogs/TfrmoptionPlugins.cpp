// The plug-in page (filled on its first showing) and the preferred previews.
#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QProcess>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/dialogs/MessageBoxes.h"
#include "client/dialogs/Tfrmoption.h"
#include "engine/TPluginManager.h"
#include "platform/Folders.h"

namespace mirvanel {

namespace {

constexpr int kDetailsTimeoutMs = 10000;

std::string& DetailsProgram() {
  static std::string path;
  return path;
}

// Asked in a process of its own: a library that crashes, hangs or throws
// there is left out, and the dialog goes on.
std::optional<TPluginListInfo> AskApart(const std::string& path) {
  const std::string program =
      DetailsProgram().empty() ? ProgramFolder() + "/" + kPluginDetailsProgram : DetailsProgram();
  QProcess helper;
  helper.setProcessChannelMode(QProcess::SeparateChannels);
  helper.setStandardErrorFile(QProcess::nullDevice());
  helper.start(QFile::decodeName(program.c_str()), {QFile::decodeName(path.c_str())});
  if (!helper.waitForFinished(kDetailsTimeoutMs)) {
    helper.kill();
    helper.waitForFinished();
    return std::nullopt;
  }
  if (helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0) return std::nullopt;
  const QByteArray out = helper.readAllStandardOutput();
  return ParsePluginListInfoText(std::string_view(out.constData(), static_cast<std::size_t>(out.size())));
}

QString Text(const std::string& s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

QIcon IconOf(const TPluginListInfo& info) {
  if (info.iconPixels.empty()) return {};
  // The copy the record owns outlives this image: QImage does not take it.
  QImage image(reinterpret_cast<const uchar*>(info.iconPixels.data()), info.iconWidth, info.iconHeight,
               info.iconWidth * 4, QImage::Format_ARGB32);
  return QIcon(QPixmap::fromImage(image.copy()).scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

}  // namespace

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
  listView1_->setMinimumSize(560, 240);
  popupMenu1_ = new QMenu(this);
  popupMenu1_->setObjectName("PopupMenu1");
  n1_ = popupMenu1_->addAction(QStringLiteral("세부정보 보기"));
  n1_->setObjectName("N1");
  n2_ = popupMenu1_->addAction(QStringLiteral("사용하기"));
  n2_->setObjectName("N2");
  n2_->setCheckable(true);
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

void Tfrmoption::SetDetailsProgram(std::string path) { DetailsProgram() = std::move(path); }

void Tfrmoption::FillPluginPage() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  for (const std::string& path : FindPluginFiles(plugins_.Folder())) {
    std::optional<TPluginListInfo> info = AskApart(path);
    if (!info) continue;
    info->Enabled = !plugins_.IsSwitchedOff(info->FileName);
    pluginRows_.push_back(std::move(*info));
    auto* item = new QTreeWidgetItem(listView1_);
    item->setIcon(0, IconOf(pluginRows_.back()));
    ShowPluginRow(static_cast<int>(pluginRows_.size()) - 1);
  }
  QApplication::restoreOverrideCursor();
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
  const bool selected = row >= 0 && listView1_->currentItem()->isSelected();
  n1_->setEnabled(selected);
  n2_->setEnabled(selected);
  n2_->setChecked(selected && pluginRows_[static_cast<std::size_t>(row)].Enabled);
}

void Tfrmoption::N1Click() {
  const int row = listView1_->indexOfTopLevelItem(listView1_->currentItem());
  if (row < 0) return;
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
  if (row < 0) return;
  TPluginListInfo& info = pluginRows_[static_cast<std::size_t>(row)];
  info.Enabled = !info.Enabled;
  ShowPluginRow(row);
}

void Tfrmoption::SavePluginChoices() {
  plugins_.ClearSwitchedOff();
  for (const TPluginListInfo& info : pluginRows_)
    if (!info.Enabled) plugins_.SetSwitchedOff(info.FileName, true);
  plugins_.SaveSwitchedOff();
}

void Tfrmoption::FillPreferPreview() {
  listView2_->clear();
  for (const TPreferPreview& p : plugins_.PreferPreviews())
    new QTreeWidgetItem(listView2_, {Text(p.extension), Text(p.name), Text(p.title)});
}

void Tfrmoption::N3Click() {
  QTreeWidgetItem* item = listView2_->currentItem();
  const int row = listView2_->indexOfTopLevelItem(item);
  const auto& records = plugins_.PreferPreviews();
  if (row < 0 || !item->isSelected() || row >= static_cast<int>(records.size())) return;
  if (!MessageBoxes::Question(this, QStringLiteral("삭제하시겠습니까?"))) return;
  // The rows are the records in list order; the bytes of the file are kept.
  const std::string extension = records[static_cast<std::size_t>(row)].extension;
  plugins_.DeletePreferPreview(extension);
  // Every record of that extension went: the list is rebuilt, not one row cut.
  FillPreferPreview();
}

}  // namespace mirvanel
