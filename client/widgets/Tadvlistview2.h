// The list of stored files: one model shown in four styles (large icons,
// small icons, list, report) with one selection. Its own item tool-tips never
// show; instead, when the mouse comes to an item, the owner is asked through
// OnHint to fill the hint window's lines and start it.
#pragma once

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QListView>
#include <QTreeView>
#include <QWidget>

#include "client/widgets/Tmyhintwindow.h"

class QStackedLayout;

namespace mirvanel {

class FileItemDelegate;

enum class TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };

class Tadvlistview2 : public QWidget {
  Q_OBJECT
public:
  explicit Tadvlistview2(QWidget* parent = nullptr);

  // Not owned. Both views share it and one selection model.
  void SetModel(QAbstractItemModel* model);
  QAbstractItemModel* Model() const { return report_->model(); }
  QItemSelectionModel* SelectionModel() const { return report_->selectionModel(); }

  TViewStyle ViewStyle() const { return style_; }
  void SetViewStyle(TViewStyle style);
  // The view that shows the current style: the report view or the icon view.
  QAbstractItemView* CurrentView() const;
  // The width of the list style's columns (every item's width there).
  void SetListColumnWidth(int width);
  int ListColumnWidth() const { return listWidth_; }
  QTreeView* ReportView() const { return report_; }
  QListView* IconView() const { return icons_; }

  Tmyhintwindow* Hint() const { return hint_; }
  // Hides the hint and forgets its item (menus, double clicks, drags).
  void HideHint();

signals:
  // The mouse came to another item: fill myhint->Lines() and call ShowHint.
  void OnHint(mirvanel::Tadvlistview2* list, mirvanel::Tmyhintwindow* myhint, const QModelIndex& item);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Watch(QAbstractItemView* view);
  void MouseMovedOver(QAbstractItemView* view, const QPoint& pos);
  // Every item of the icon view gets one size, so a layout never asks the items.
  void ApplyItemSize();

  QStackedLayout* stack_;
  QTreeView* report_;
  QListView* icons_;
  Tmyhintwindow* hint_;
  FileItemDelegate* itemDelegate_;
  int listWidth_ = 0;
  TViewStyle style_ = TViewStyle::vsReport;
};

}  // namespace mirvanel
