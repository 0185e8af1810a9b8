// An upload list file shown as checked rows; the caller uploads the checked
// rows' paths after OK.
#pragma once

#include <string>
#include <vector>

#include <QDialog>

class QMenu;
class QPlainTextEdit;
class QTreeWidget;

namespace mirvanel {

class Tfrmuploadlist : public QDialog {
  Q_OBJECT
public:
  explicit Tfrmuploadlist(QWidget* parent = nullptr);

  // One local path per line (CR LF or LF); blank lines are skipped and the
  // path bytes are kept as they are. A file that cannot be read gets an
  // error box with the reason and false.
  bool LoadList(const std::string& fileName);
  std::vector<std::string> CheckedPaths() const;

  QTreeWidget* List() const { return listView1_; }
  QMenu* PopupMenu() const { return popupMenu1_; }

  void CheckAll(bool checked);
  void InvertChecks();
  void DeleteSelected();

private:
  QTreeWidget* listView1_;
  QPlainTextEdit* memo1_;
  QMenu* popupMenu1_;
};

}  // namespace mirvanel
