/*
 * Shows the files named in an upload-list file as checkable rows, all checked at first, so the
 * user can pick which to upload. LoadList reads the file and adds one row per non-empty line,
 * showing the name after the last slash and keeping the whole line as raw bytes in kPathRole;
 * after OK, CheckedPaths returns those bytes for the checked rows. A context menu checks, unchecks
 * or inverts all rows or deletes the selected ones, and the current row's full path shows in the
 * memo below.
 */
#include "client/dialogs/Tfrmuploadlist.h"

#include <cerrno>
#include <cstring>

#include <QAction>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "client/dialogs/DialogButtons.h"
#include "client/dialogs/MessageBoxes.h"
#include "platform/FileIO.h"

namespace mirvanel {

namespace {

// Item data role holding the full path as a QByteArray, so the file-system bytes survive
// unchanged.
constexpr int kPathRole = Qt::UserRole;

// Converts file-system bytes to text with QFile::decodeName, for display only.
QString DisplayPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }

}  // namespace

Tfrmuploadlist::Tfrmuploadlist(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("업로드 리스트"));
  auto* layout = new QVBoxLayout(this);
  listView1_ = new QTreeWidget(this);
  listView1_->setObjectName("ListView1");
  listView1_->setColumnCount(1);
  listView1_->setHeaderLabels({QStringLiteral("파일이름")});
  listView1_->header()->setStretchLastSection(true);
  listView1_->setRootIsDecorated(false);
  listView1_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  listView1_->setSelectionBehavior(QAbstractItemView::SelectRows);
  listView1_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  listView1_->setContextMenuPolicy(Qt::CustomContextMenu);
  layout->addWidget(listView1_, 1);

  memo1_ = new QPlainTextEdit(QStringLiteral("전체 파일경로"), this);
  memo1_->setObjectName("Memo1");
  memo1_->setFrameShape(QFrame::NoFrame);
  memo1_->setMaximumHeight(48);
  layout->addWidget(memo1_);

  connect(AddDialogButtons(this, layout, "BitBtn1", "BitBtn2").ok, &QPushButton::clicked, this, &QDialog::accept);

  popupMenu1_ = new QMenu(this);
  popupMenu1_->setObjectName("PopupMenu1");
  auto add = [this](const char* name, const QString& caption, auto slot) {
    QAction* action = popupMenu1_->addAction(caption, this, slot);
    action->setObjectName(name);
    return action;
  };
  add("N1", QStringLiteral("모두 선택"), [this] { CheckAll(true); });
  add("N2", QStringLiteral("모두 선텍 안함"), [this] { CheckAll(false); });
  add("N3", QStringLiteral("선택 반전"), [this] { InvertChecks(); });
  QAction* remove = add("N4", QStringLiteral("삭제"), [this] { DeleteSelected(); });
  remove->setShortcut(QKeySequence(Qt::Key_Delete));
  // The action is added to the list itself with this context, so Delete works whenever the list or
  // its children have focus, not only from the open menu.
  remove->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  listView1_->addAction(remove);
  connect(listView1_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { popupMenu1_->popup(listView1_->viewport()->mapToGlobal(pos)); });
  connect(listView1_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    // A null current item, as after the last row is deleted, leaves the memo showing its old text.
    if (item) memo1_->setPlainText(DisplayPath(item->data(0, kPathRole).toByteArray().toStdString()));
  });
  resize(480, 360);
}

bool Tfrmuploadlist::LoadList(const std::string& fileName) {
  std::string text;
  if (!ReadWholeFile(fileName, text)) {
    // errno is saved before the message is built, since later calls may overwrite it.
    const int reason = errno;
    MessageBoxes::Error(parentWidget() ? parentWidget() : this,
                        QStringLiteral("업로드 리스트 파일을 읽을 수 없습니다.\n%1\n(%2)")
                            .arg(QFile::decodeName(QByteArray::fromStdString(fileName)),
                                 QString::fromLocal8Bit(std::strerror(reason))));
    return false;
  }
  // Repainting is off while rows are added, so a long list is drawn once; rows are appended to any
  // already present.
  listView1_->setUpdatesEnabled(false);
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const auto slash = line.find_last_of('/');
    auto* item = new QTreeWidgetItem(listView1_);
    // Example: the line "dir/sub/a.zip\r" loses its "\r", shows "a.zip" and stores
    // "dir/sub/a.zip"; a line with no slash is shown whole.
    item->setText(0, DisplayPath(slash == std::string::npos ? line : line.substr(slash + 1)));
    item->setData(0, kPathRole, QByteArray::fromStdString(line));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Checked);
  }
  listView1_->setUpdatesEnabled(true);
  return true;
}

std::vector<std::string> Tfrmuploadlist::CheckedPaths() const {
  std::vector<std::string> paths;
  for (int i = 0; i < listView1_->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = listView1_->topLevelItem(i);
    // Paths come back in row order.
    if (item->checkState(0) == Qt::Checked) paths.push_back(item->data(0, kPathRole).toByteArray().toStdString());
  }
  return paths;
}

void Tfrmuploadlist::CheckAll(bool checked) {
  for (int i = 0; i < listView1_->topLevelItemCount(); ++i)
    listView1_->topLevelItem(i)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void Tfrmuploadlist::InvertChecks() {
  for (int i = 0; i < listView1_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = listView1_->topLevelItem(i);
    item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  }
}

// Deleting a QTreeWidgetItem removes it from its tree, so freeing the selected items is enough.
void Tfrmuploadlist::DeleteSelected() { qDeleteAll(listView1_->selectedItems()); }

}  // namespace mirvanel
