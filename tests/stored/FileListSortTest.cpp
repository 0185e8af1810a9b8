// Sorting and the size texts of the stored-file list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/main/FileListModel.h"

namespace mirvanel {
namespace {

// Fills in only the name, size, date and folder fields; every other field keeps its default.
FileListRow Row(const std::string& name, std::int64_t size, double date, const std::string& folder = {}) {
  FileListRow row;
  row.file.filename = name;
  row.file.size = size;
  row.file.wdate = date;
  row.folderPath = folder;
  return row;
}

// Reads the model's rows in their current order, so a test sees the result of the last Sort.
std::vector<std::string> Names(const FileListModel& model) {
  std::vector<std::string> names;
  for (const FileListRow& r : model.Rows()) names.push_back(r.file.filename);
  return names;
}

// 2 GiB equals 2^31 (2,147,483,648) and 3 GiB exceeds it, so these sizes only order correctly with
// 64-bit values.
constexpr std::int64_t kGiB = 1024LL * 1024 * 1024;

TEST(FileListSort, SortsByEachKeyBothWays) {
  struct Case {
    const char* what;
    int key;
    bool descending;
    std::vector<std::string> order;
  };
  // All three dates are 100.5, so a date sort in either direction must keep the input order;
  // extensions "iso", "iso" and "TXT" compare without case, so the two .iso rows come first in
  // their input order.
  const Case cases[] = {
      {"sizes past 32 bits, ascending", FileListModel::kSortSize, false, {"one.iso", "b.TXT", "three.iso"}},
      {"sizes past 32 bits, descending", FileListModel::kSortSize, true, {"three.iso", "b.TXT", "one.iso"}},
      {"names ignoring case", FileListModel::kSortName, false, {"b.TXT", "one.iso", "three.iso"}},
      {"equal dates keep their order both ways", FileListModel::kSortDate, false, {"three.iso", "one.iso", "b.TXT"}},
      {"equal dates keep their order descending too", FileListModel::kSortDate, true,
       {"three.iso", "one.iso", "b.TXT"}},
      {"extension ignoring case, equal ones keep their order", FileListModel::kSortExtension, false,
       {"three.iso", "one.iso", "b.TXT"}},
  };
  for (const Case& c : cases) {
    FileListModel model;
    // The rows are rebuilt for each case, so every sort starts from the same input order.
    model.SetRows({Row("three.iso", 3 * kGiB, 100.5), Row("one.iso", kGiB, 100.5), Row("b.TXT", 2 * kGiB, 100.5)},
                  true);
    model.Sort(c.key, c.descending);
    EXPECT_EQ(Names(model), c.order) << c.what;
  }
}

// The search result's fourth column sorts by extension (the header click
// passes the column index as the key).
TEST(FileListSort, TheFourthColumnSortsByExtension) {
  FileListModel model;
  model.SetRows({Row("x.zip", 1, 1, "a"), Row("y.avi", 2, 2, "z"), Row("noext", 3, 3, "m")}, true);
  ASSERT_EQ(model.columnCount(), 4);
  // Column 3 is passed straight through as the key; the empty extension of "noext" sorts before
  // "avi" and "zip", and comes last when descending.
  model.Sort(3, false);
  EXPECT_EQ(Names(model), (std::vector<std::string>{"noext", "y.avi", "x.zip"}));
  model.Sort(3, true);
  EXPECT_EQ(Names(model), (std::vector<std::string>{"x.zip", "y.avi", "noext"}));
}

// A selection follows its rows through a sort.
TEST(FileListSort, PersistentIndexesFollowTheirRows) {
  FileListModel model;
  model.SetRows({Row("c", 3, 0), Row("a", 1, 0), Row("b", 2, 0)}, false);
  // The persistent index on "c" starts at row 0 and must move to row 2 after the name sort, which
  // holds only if Sort updates persistent indexes.
  QPersistentModelIndex c(model.index(0, 0));
  model.Sort(FileListModel::kSortName, false);
  EXPECT_EQ(c.row(), 2);
  EXPECT_EQ(model.Row(c.row())->file.filename, "c");
}

TEST(FileListSort, SizeTextFollowsTheSetting) {
  // Setting 0 gives the whole number with thousands separators, 1 gives a short form that contains
  // " M", and 2 gives the whole number followed by the short form in parentheses.
  EXPECT_EQ(FileListModel::SizeText(1234567, 0).toStdString(), "1,234,567");
  EXPECT_EQ(FileListModel::SizeText(0, 0).toStdString(), "0");
  EXPECT_EQ(FileListModel::SizeText(3 * kGiB, 0).toStdString(), "3,221,225,472");
  const std::string shortText = FileListModel::SizeText(1234567, 1).toStdString();
  EXPECT_NE(shortText.find(" M"), std::string::npos) << shortText;
  EXPECT_EQ(FileListModel::SizeText(1234567, 2).toStdString(), "1,234,567 (" + shortText + ")");
}

}  // namespace
}  // namespace mirvanel
