// Finds, loads, keeps and unloads the plug-in libraries, and keeps the small
// lists that belong to plug-in handling: the menu commands the plug-ins
// registered, the libraries the user switched off ("unuseplugin.dat") and the
// preferred preview plug-in per file extension ("preferpreview.dat").
//
// Built and changed on the main thread. The plug-in list is fixed once
// LoadPlugins has run; other threads read it through Plugins(), a shared
// immutable list, and never see it change under them.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "common/ComPtr.h"
#include "engine/PluginWarningSink.h"
#include "engine/TPluginList.h"

namespace mirvanel {

struct TPreferPreview {
  std::string extension;  // as the preview code forms it
  std::string name;       // the plug-in's GetName text
  std::string title;      // its GetTitle text
};

class TPluginManager {
public:
  // dataFolder holds the two .dat lists; empty means DataFolder(). Reads both.
  explicit TPluginManager(std::string dataFolder = {});
  // Releases every plug-in (in list order), then saves both lists.
  ~TPluginManager();
  TPluginManager(const TPluginManager&) = delete;
  TPluginManager& operator=(const TPluginManager&) = delete;

  // The folder scanned for plug_*.so; empty means ProgramFolder() + "/plugin".
  void SetFolder(std::string folder) { folder_ = std::move(folder); }
  std::string Folder() const;

  // The host's own file version that plug-ins' required versions are checked
  // against; by default that of the running executable.
  void SetHostVersion(std::string version) { hostVersion_ = std::move(version); }
  const std::string& HostVersion() const { return hostVersion_; }

  // Where a plug-in that needs a newer host is reported; none by default.
  void SetWarningSink(PluginWarningSink* sink) { warnings_ = sink; }

  // Loads every plug_*.so (ignoring case) of the folder that is not switched
  // off, in the order the file system lists them. Libraries that fail are
  // skipped without a message.
  void LoadPlugins();
  // Loads one library: empty when the plug-in was added, else why not.
  std::string LoadPlugin(const std::string& path);
  // Appends a plug-in; library is its dlopen handle or null.
  bool AddPlugin(ComPtr<IBasePlugin> plugin, void* library = nullptr);

  int Count() const;
  ComPtr<IBasePlugin> GetPlugin(int index) const;  // null outside 0..Count()-1
  std::shared_ptr<const TPluginList> Plugins() const;

  // Menu commands. Ids start at 1 and are never reused while the manager
  // lives. The records belong to the plug-ins; the manager keeps addresses.
  std::int32_t AddCommand(TPluginCommand* command);  // writes and returns the id; 0 for null
  void RemoveCommand(std::int32_t id);
  TPluginCommand* FindCommand(std::int32_t id) const;

  // Switched-off libraries: file names (no folder) in lower case.
  bool IsSwitchedOff(std::string_view fileName) const;
  void SetSwitchedOff(std::string_view fileName, bool off);
  const std::vector<std::string>& SwitchedOff() const { return switchedOff_; }
  // The options dialog rebuilds the list from its rows and saves it at once.
  void ClearSwitchedOff();
  bool SaveSwitchedOff() const;

  // Preferred preview plug-ins; extensions compare ignoring case.
  const TPreferPreview* FindPreferPreview(std::string_view extension) const;
  // Replaces name and title of the extension's record, or appends one. False
  // (and nothing changed) when a field holds a TAB or a line break, which the
  // file cannot hold.
  bool SetPreferPreview(std::string_view extension, std::string_view name, std::string_view title);
  void DeletePreferPreview(std::string_view extension);
  const std::vector<TPreferPreview>& PreferPreviews() const { return preferPreview_; }
  void LoadPreferPreview();
  bool SavePreferPreview() const;

  static constexpr const char* kSwitchedOffFile = "unuseplugin.dat";
  static constexpr const char* kPreferPreviewFile = "preferpreview.dat";

private:
  std::string DataFile(const char* name) const { return dataFolder_ + "/" + name; }

  std::string dataFolder_;
  std::string folder_;
  std::string hostVersion_;
  PluginWarningSink* warnings_ = nullptr;

  mutable std::mutex listMutex_;  // guards the pointer only; the list itself never changes
  std::shared_ptr<const TPluginList> plugins_;

  std::int32_t lastCommandId_ = 0;
  std::vector<TPluginCommand*> commands_;
  std::vector<std::string> switchedOff_;
  std::vector<TPreferPreview> preferPreview_;
  // The file exists but could not be read, and the list was not changed since.
  bool switchedOffUnread_ = false;
  bool preferPreviewUnread_ = false;
};

}  // namespace mirvanel
