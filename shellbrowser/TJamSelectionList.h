// The check-box selection shared by linked controls. Entries are byte paths: a
// file, or a folder followed by "/*" meaning the folder with everything in it.
// Folder sizes are added up in the background; the totals are exact once every
// walk has reported.
#pragma once

#include <QObject>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shellbrowser/TJamFolderSizeThread.h"

namespace mirvanel {

enum TJamSelectionState { ssNone = 1, ssChecked = 2, ssUnchecked = 3, ssGrayed = 4 };

class TJamSelectionList : public QObject {
  Q_OBJECT
public:
  explicit TJamSelectionList(QObject* owner = nullptr);
  ~TJamSelectionList() override;

  const std::vector<std::string>& Paths() const { return paths_; }
  void SetPaths(const std::vector<std::string>& paths);
  void Add(const std::string& path);
  void Remove(const std::string& path);
  TJamSelectionState State(const std::string& path) const;
  void Clear();
  std::int64_t TotalSize() const;
  std::int64_t FileCount() const;
  bool Measuring() const { return !walks_.empty(); }

  // The entry text a path becomes, or empty when it cannot be selected.
  static std::string Normalize(const std::string& path);

signals:
  void Changed();

private:
  struct Totals {
    std::int64_t size = 0;
    std::int64_t files = 0;
    int serial = 0;  // the walk that will fill a folder entry; 0 when done
  };
  void append(const std::string& entry);
  void erase(const std::string& entry);
  std::string coveringEntry(const std::string& path) const;
  void walkDone(int serial, std::int64_t size, std::int64_t files);

  std::vector<std::string> paths_;
  std::map<std::string, Totals> totals_;
  std::map<int, std::unique_ptr<TJamFolderSizeThread>> walks_;
  int nextSerial_ = 1;
};

}  // namespace mirvanel
