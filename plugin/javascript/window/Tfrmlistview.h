// A script's check-box list (message 2037): the rows the script filled, the
// user's check marks handed back on OK.
#pragma once

#include <QDialog>
#include <QString>

#include <vector>

#include "plugin/javascript/util/ScriptService.h"

class QTreeWidget;

namespace mirvanel::zentrava {

class Tfrmlistview : public QDialog {
  Q_OBJECT
public:
  Tfrmlistview(const QString& caption, const QString& text, int width, int height,
               const std::vector<ScriptListColumn>& columns, const std::vector<ScriptListRow>& rows,
               QWidget* parent = nullptr);
  std::vector<bool> Checked() const;
  void SetAll(int how);  // 0 uncheck, 1 check, 2 invert

private:
  QTreeWidget* ListView1_;
};

}  // namespace mirvanel::zentrava
