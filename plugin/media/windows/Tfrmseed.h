// The seed editor: entries of existing seeds (lower list, read through the
// host's seed reader) are copied into a new seed (upper list), reordered,
// pruned and written as a seed file of our own format.
#pragma once

#include <QDialog>
#include <QTreeWidgetItem>

#include <cstdint>
#include <string>
#include <vector>

#include "common/PluginRecords.h"

class QAction;
class QMenu;
class QSplitter;
class QTreeWidget;

namespace mirvanel::fennimo {

struct FennimoContext;

inline constexpr const char* kSeedReaderMissingText = "ISeedReadPlugin_V1 인터페이스를 찾을 수 없습니다.";
inline constexpr const char* kSeedFileFilter = "알맹이파일(*.mirvanel)";

// One entry; the list row owns it.
struct TseedRecord {
  std::string name;
  std::int64_t size = 0;
  std::int32_t partCount = 0;
  TDateTime date = 0;
  std::vector<std::string> parts;
};

class TseedRow final : public QTreeWidgetItem {
public:
  explicit TseedRow(TseedRecord record);
  TseedRecord record;
};

class Tfrmseed final : public QDialog {
public:
  Tfrmseed(const FennimoContext& context, QWidget* owner);
  ~Tfrmseed() override;

  void OpenSeedFile(const QString& path);
  void N1Click();
  void N2Click();
  void N3Click();
  void N4Click();
  void N5Click();
  void N6Click() { Move(-1); }
  void N7Click() { Move(1); }
  void N8Click();
  void N9Click();
  void ColumnClick(QTreeWidget* list, int column);
  // Enables the menu items by the lists' selections.
  void UpdateMenus();

  // Rows of a list, in order.
  static std::vector<TseedRow*> Rows(QTreeWidget* list);
  static QString DateText(TDateTime value);

  QSplitter* Splitter1;
  QTreeWidget* ListView1;  // the new seed
  QTreeWidget* ListView2;  // the opened seed
  QMenu* PopupMenu1;       // upper
  QMenu* PopupMenu2;       // lower
  QAction *N1, *N2, *N3, *N4, *N5, *N6, *N7, *N8, *N9;

private:
  QTreeWidget* MakeList(const QString& firstCaption);
  QAction* AddItem(QMenu* menu, QTreeWidget* list, const char* caption, const QKeySequence& key, void (Tfrmseed::*handler)());
  void Move(int step);
  void SaveSettings();

  const FennimoContext& context_;
  QString title_;
  QString description_;
  int sortColumn1_ = 0;
  int sortColumn2_ = 0;
  std::uint8_t descending1_[4] = {};
  std::uint8_t descending2_[4] = {};
};

}  // namespace mirvanel::fennimo
