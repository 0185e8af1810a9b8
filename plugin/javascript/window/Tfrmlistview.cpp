/*
 * A check-box list dialog filled from the columns and rows a script supplies. Each row becomes one
 * top-level item of up to three texts, with a check mark in column 0. A context menu checks all,
 * unchecks all or inverts through SetAll. After the dialog closes, Checked reports the marks in
 * row order.
 */
#include "plugin/javascript/window/Tfrmlistview.h"
#include "plugin/javascript/window/OkCancelRow.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace mirvanel::zentrava {

Tfrmlistview::Tfrmlistview(const QString& caption, const QString& text, int width, int height,
                           const std::vector<ScriptListColumn>& columns, const std::vector<ScriptListRow>& rows,
                           QWidget* parent)
    : QDialog(parent) {
  setObjectName("frmlistview");
  setWindowTitle(caption);
  auto* layout = new QVBoxLayout(this);
  auto* panel = new QLabel(text, this);
  panel->setObjectName("Panel1");
  panel->setWordWrap(true);
  layout->addWidget(panel);
  ListView1_ = new QTreeWidget(this);
  ListView1_->setObjectName("ListView1");
  ListView1_->setRootIsDecorated(false);
  QStringList headers;
  for (const auto& c : columns) headers << QString::fromStdString(c.caption);
  if (headers.isEmpty()) headers << QString();
  // At least three columns, because each row always carries caption, sub1 and sub2. For example,
  // one given column yields three columns with only the first titled.
  ListView1_->setColumnCount(std::max<int>(3, headers.size()));
  ListView1_->setHeaderLabels(headers);
  if (columns.empty()) ListView1_->header()->hide();
  for (std::size_t i = 0; i < columns.size(); ++i)
    if (columns[i].width > 0) ListView1_->setColumnWidth(int(i), columns[i].width);
  for (const auto& r : rows) {
    auto* item = new QTreeWidgetItem(ListView1_, QStringList{QString::fromStdString(r.caption),
                                                             QString::fromStdString(r.sub1),
                                                             QString::fromStdString(r.sub2)});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, r.checked ? Qt::Checked : Qt::Unchecked);
  }
  ListView1_->setContextMenuPolicy(Qt::ActionsContextMenu);
  const char* captions[] = {"모두 선택", "모두 선택 안함", "선택 반전"};
  // These are the SetAll codes in caption order: check all is 1, uncheck all is 0, invert is 2.
  const int kinds[] = {1, 0, 2};
  for (int i = 0; i < 3; ++i) {
    auto* action = new QAction(QString::fromUtf8(captions[i]), ListView1_);
    int how = kinds[i];
    // how is captured by value, so each action keeps its own code after the loop variable changes.
    connect(action, &QAction::triggered, this, [this, how] { SetAll(how); });
    ListView1_->addAction(action);
  }
  layout->addWidget(ListView1_, 1);
  AddOkCancelRow(this, layout);
  resize(width, height);
}

std::vector<bool> Tfrmlistview::Checked() const {
  std::vector<bool> out;
  for (int i = 0; i < ListView1_->topLevelItemCount(); ++i)
    out.push_back(ListView1_->topLevelItem(i)->checkState(0) == Qt::Checked);
  return out;
}

void Tfrmlistview::SetAll(int how) {
  for (int i = 0; i < ListView1_->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = ListView1_->topLevelItem(i);
    // Any how other than 1 or 2 unchecks every row. With 2, checked rows turn off and the rest
    // turn on.
    bool on = how == 1 || (how == 2 && item->checkState(0) != Qt::Checked);
    item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
  }
}

}  // namespace mirvanel::zentrava
