// "프로그램 설정": the program settings held in memory, one control per key
// (the control's objectName is the key), the preferred preview plug-ins, and
// the plug-ins found in the plug-in folder, switched on or off for the next
// start. OK stores every control; config.ini is written when the main window
// closes.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <QDialog>

#include "engine/TPluginListInfo.h"

class QAction;
class QBoxLayout;
class QMenu;
class QTabWidget;
class QTreeWidget;

class QProcess;
class QTreeWidgetItem;

namespace mirvanel {

class SettingText;
class TPluginManager;
class TSimpleConfig;

class Tfrmoption : public QDialog {
  Q_OBJECT
public:
  Tfrmoption(TSimpleConfig& settings, TPluginManager& plugins, QWidget* parent = nullptr);
  ~Tfrmoption() override;  // a library still being read is left unread

  void PageControl1Change(int index);
  void Button1Click();  // OK
  void Button3Click();  // the four colours' defaults
  void PopupMenu1Popup();
  void N1Click();  // the selected plug-in's details
  void N2Click();  // switch the selected plug-in on or off
  void N3Click();  // delete the selected preferred preview

  bool PluginPageFilled() const { return pluginPageFilled_; }
  // The helper that reads a library's details; by default the one beside the
  // executable (tests point elsewhere).
  static void SetDetailsProgram(std::string path);
  // How long the helper may take over one library before it is left out.
  static void SetDetailsTimeLimit(int milliseconds);
  // Libraries of the plug-in page still being read.
  bool PluginPageReading() const { return readingRow_ != nullptr; }
  const std::vector<TPluginListInfo>& PluginRows() const { return pluginRows_; }

private:
  // Settings pages (Tfrmoption.cpp); each control stores itself on OK.
  QWidget* BasicPage();
  QWidget* TransferPage();
  QWidget* TransferListPage();
  QWidget* PreviewPage();
  QWidget* SeedServerPage();
  QWidget* PluginPage();
  // An integer key, whatever holds it (a plain setting or a speed limit).
  struct IntKey {
    std::function<std::int32_t()> get;
    std::function<void(std::int32_t)> set;
  };
  void AddCheck(QBoxLayout* layout, std::atomic<bool>& field, const char* key, const char* label);
  void AddSpin(QBoxLayout* layout, IntKey field, const char* key, const char* label, int min, int max,
               const char* unit = nullptr);
  void AddList(QBoxLayout* layout, IntKey field, const char* key, const char* label,
               std::initializer_list<const char*> entries);
  void AddText(QBoxLayout* layout, SettingText& field, const char* key, const char* label);
  void AddColor(QBoxLayout* layout, std::atomic<std::int32_t>& field, const char* key, const char* label);

  // Plug-in page and preferred previews (TfrmoptionPlugins.cpp).
  void FillPluginPage();
  void FillPreferPreview();
  void SavePluginChoices();
  void ShowPluginRow(int row);
  void ReadNextPlugin();
  void PluginAnswered(QProcess* helper, bool exitedWell);

  TSimpleConfig& settings_;
  TPluginManager& plugins_;
  QTabWidget* pageControl1_ = nullptr;
  QTreeWidget* listView1_ = nullptr;
  QTreeWidget* listView2_ = nullptr;
  QMenu* popupMenu1_ = nullptr;
  QAction* n1_ = nullptr;
  QAction* n2_ = nullptr;
  QMenu* popupMenu2_ = nullptr;
  QAction* n3_ = nullptr;
  std::vector<std::function<void()>> stores_;  // one per settings control
  std::vector<TPluginListInfo> pluginRows_;     // row i of ListView1
  bool pluginPageFilled_ = false;
  std::vector<std::string> unreadPlugins_;    // the next one last
  QProcess* pluginHelper_ = nullptr;          // reading one library
  QTreeWidgetItem* readingRow_ = nullptr;     // "읽는 중", the last row while reading
};

}  // namespace mirvanel
