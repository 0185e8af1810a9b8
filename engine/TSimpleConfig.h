// Every program setting, mirrored from section "config" of config.ini. Worker
// threads read the fields while the GUI thread may change them: numbers and
// flags are atomics, texts are copied out under a lock. Field names are the
// keys' names in the file.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "engine/SettingText.h"
#include "engine/ThrottleLimit.h"

namespace mirvanel {

using SettingInt = std::atomic<std::int32_t>;
using SettingBool = std::atomic<bool>;

class TSimpleConfig {
public:
  // The main window's state when saving; the engine has no window of its own.
  struct WindowState {
    enum class Show { Normal, Maximized, Minimized };
    Show show = Show::Normal;
    // The window's bounds; written only in the normal state.
    std::int32_t left = 0, top = 0, width = 0, height = 0;
  };

  // Holds every key's default.
  TSimpleConfig();
  TSimpleConfig(const TSimpleConfig&) = delete;
  TSimpleConfig& operator=(const TSimpleConfig&) = delete;

  // The one instance the program uses; it lives until the program ends.
  static TSimpleConfig& Instance();
  // ConfigFolder()/config.ini
  static std::string DefaultFileName();

  // Reads every key with its default (a missing or unreadable file gives the
  // defaults) and repairs values the program cannot use.
  void Load(const std::string& fileName);
  // Rewrites the keys into the file, keeping every line it does not write
  // (other sections, unknown keys, c_enablelog) and, while the window is not
  // normal, the stored normal bounds. The file is replaced in one rename; false
  // when it could not be (the old file is then untouched).
  bool Save(const std::string& fileName, const WindowState& window) const;

  SettingInt window_left;
  SettingInt window_top;
  SettingInt window_width;
  SettingInt window_height;
  SettingBool window_max;
  SettingInt folders_width;
  SettingInt framewb_height;
  SettingBool savepassword;
  SettingInt filesviewstyle;
  SettingBool filesautosort;
  SettingText lastdir;
  SettingText lastdir2;
  SettingText userdownfolder;
  SettingBool c_closeprompt;
  SettingBool c_minimizetotray;
  SettingInt c_download_existmethod;
  SettingBool c_download_existnoalert;
  SettingInt c_upload_fragretry;
  SettingInt c_upload_retrytime;
  SettingBool c_rename_fixdate;
  SettingBool c_backup_alert;
  SettingBool c_backup_autodelete;
  SettingBool c_music_repeat;
  SettingBool c_dblclick_preview;
  SettingText c_preview_image;
  SettingText c_preview_music;
  SettingText c_preview_movie;
  SettingText c_lastseedfile;
  SettingText c_lastseedurl;
  SettingText c_lastseeddesc;
  SettingBool c_serverautostart;
  SettingInt c_servercachetime;
  SettingBool c_servercacheenable;
  SettingBool c_serverenableuserport;
  SettingInt c_serveruserport;
  SettingText c_lastkeyword;
  SettingInt c_lastloginid;
  SettingInt c_shellviewstyle;
  SettingText c_lastshellfolder;
  SettingBool c_shellvisible;
  SettingInt c_shellheight;
  SettingInt c_shellwidth;
  SettingBool c_enablesound;
  SettingBool c_autoseedinfo;
  SettingInt c_viewfilesize;
  SettingInt c_SortColumn;
  SettingBool c_SortColumnorder;
  SettingBool c_transautodelete;
  SettingBool c_tranexpandlog;
  SettingInt c_transheight;
  SettingBool c_transtrayballoon;
  SettingInt c_transuploadcolor;
  SettingInt c_transdowncolor;
  SettingInt c_transerrorcolor;
  SettingInt c_transprogresscolor;
  SettingInt c_transheaderstyle;
  ThrottleLimit c_throttleupload;
  ThrottleLimit c_throttledownload;
  SettingBool c_checkfilelink;
  SettingBool c_previewcancel;
  SettingBool c_enablelog;  // read from the file, never written to it
  SettingInt c_synctype;
  SettingInt c_synckind;
  SettingText c_backupurl;
  SettingText c_posidprefix;
  SettingText c_tistorybackupurl;
  SettingText c_tistoryposidprefix;
  SettingBool c_showplacenotice;
};

}  // namespace mirvanel
