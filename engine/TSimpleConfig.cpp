/*
 * A single table binds each INI key of the "config" section to a member pointer, with its default,
 * allowed range, text form and save rule, and that table drives every pass. The constructor fills
 * the defaults, Load reads each key, and Save writes the keys back in table order. std::visit on
 * the member-pointer variant picks text, flag or number handling at compile time, and
 * ThrottleLimit members take the number path. Save loads the existing file first and changes only
 * the table's keys in it. It takes the window geometry from a WindowState argument instead of the
 * fields. Instance gives one object, shared by every caller.
 */
#include "TSimpleConfig.h"

#include <climits>
#include <variant>

#include "common/Base64.h"
#include "engine/IniFile.h"
#include "platform/Folders.h"

namespace mirvanel {
namespace {

// Every key is read from and written to this one section.
constexpr const char* kSection = "config";

// The host is a placeholder under a reserved name that never resolves: the
// user puts the export service's real address in the options dialog.
constexpr const char* kExportUrl =
    "http://export.blog.example/export/?includeFileContents=false&vname={vname}&pass={pass}";

using Field = std::variant<SettingInt TSimpleConfig::*, SettingBool TSimpleConfig::*,
                           SettingText TSimpleConfig::*, ThrottleLimit TSimpleConfig::*>;

// Plain is kept as it is; EmptyIsDefault loads an empty value as the key's default; Base64 is
// decoded on load and encoded on save.
enum class Text { Plain, EmptyIsDefault, Base64 };
// Always writes the field; WindowBounds and WindowMax write from the WindowState passed to Save;
// Never writes nothing, so the file keeps whatever it holds.
enum class Saved { Always, WindowBounds, WindowMax, Never };

// Entries are initialized by position and may stop after any member, so {"folders_width", ...,
// 250, "", 5} sets min 5 and leaves max at INT32_MAX.
struct Key {
  const char* name;
  Field field;
  // Flags take this as false when zero and true otherwise; text keys ignore it.
  std::int32_t number = 0;       // default of a number or flag
  const char* text = "";         // default of a text
  std::int32_t min = INT32_MIN;  // a number outside min..max loads as its default
  std::int32_t max = INT32_MAX;
  Text form = Text::Plain;
  Saved saved = Saved::Always;
};

using C = TSimpleConfig;

// The file's keys in the order they are read and written.
const Key kKeys[] = {
    {"window_left", &C::window_left, 10, "", INT32_MIN, INT32_MAX, Text::Plain, Saved::WindowBounds},
    {"window_top", &C::window_top, 10, "", INT32_MIN, INT32_MAX, Text::Plain, Saved::WindowBounds},
    {"window_width", &C::window_width, 750, "", INT32_MIN, INT32_MAX, Text::Plain, Saved::WindowBounds},
    {"window_height", &C::window_height, 550, "", INT32_MIN, INT32_MAX, Text::Plain, Saved::WindowBounds},
    {"window_max", &C::window_max, 0, "", INT32_MIN, INT32_MAX, Text::Plain, Saved::WindowMax},
    {"folders_width", &C::folders_width, 250, "", 5},
    {"framewb_height", &C::framewb_height, 250, "", 5},
    {"savepassword", &C::savepassword, 1},
    {"filesviewstyle", &C::filesviewstyle, 2},
    {"filesautosort", &C::filesautosort, 1},
    {"lastdir", &C::lastdir},
    {"lastdir2", &C::lastdir2},
    {"userdownfolder", &C::userdownfolder},
    {"c_closeprompt", &C::c_closeprompt, 1},
    {"c_minimizetotray", &C::c_minimizetotray, 1},
    {"c_download_existmethod", &C::c_download_existmethod, 0},
    {"c_download_existnoalert", &C::c_download_existnoalert, 0},
    {"c_upload_fragretry", &C::c_upload_fragretry, 5, "", 1, 10},
    {"c_upload_retrytime", &C::c_upload_retrytime, 7, "", 1, 30},
    {"c_rename_fixdate", &C::c_rename_fixdate, 1},
    {"c_backup_alert", &C::c_backup_alert, 1},
    {"c_backup_autodelete", &C::c_backup_autodelete, 1},
    {"c_music_repeat", &C::c_music_repeat, 1},
    {"c_dblclick_preview", &C::c_dblclick_preview, 1},
    {"c_preview_image", &C::c_preview_image, 0, ".jpg;.gif;.bmp;.png", INT32_MIN, INT32_MAX, Text::EmptyIsDefault},
    {"c_preview_music", &C::c_preview_music, 0, ".mp3;.wma;.ogg", INT32_MIN, INT32_MAX, Text::EmptyIsDefault},
    {"c_preview_movie", &C::c_preview_movie, 0, ".wmv;.flv", INT32_MIN, INT32_MAX, Text::EmptyIsDefault},
    {"c_lastseedfile", &C::c_lastseedfile},
    {"c_lastseedurl", &C::c_lastseedurl},
    {"c_lastseeddesc", &C::c_lastseeddesc, 0, "", INT32_MIN, INT32_MAX, Text::Base64},
    {"c_serverautostart", &C::c_serverautostart, 1},
    {"c_servercachetime", &C::c_servercachetime, 24, "", 6, 100},
    {"c_servercacheenable", &C::c_servercacheenable, 1},
    {"c_serverenableuserport", &C::c_serverenableuserport, 0},
    // A port above 65535 cannot be bound either: it loads like a negative one.
    {"c_serveruserport", &C::c_serveruserport, 10024, "", 0, 65535},
    {"c_lastkeyword", &C::c_lastkeyword},
    {"c_lastloginid", &C::c_lastloginid, 0},
    {"c_shellviewstyle", &C::c_shellviewstyle, 3},
    {"c_lastshellfolder", &C::c_lastshellfolder},
    {"c_shellvisible", &C::c_shellvisible, 0},
    {"c_shellheight", &C::c_shellheight, 150, "", 5},
    {"c_shellwidth", &C::c_shellwidth, 150, "", 5},
    {"c_enablesound", &C::c_enablesound, 1},
    {"c_autoseedinfo", &C::c_autoseedinfo, 1},
    {"c_viewfilesize", &C::c_viewfilesize, 0},
    {"c_SortColumn", &C::c_SortColumn, 2},
    {"c_SortColumnorder", &C::c_SortColumnorder, 0},
    {"c_transautodelete", &C::c_transautodelete, 1},
    {"c_tranexpandlog", &C::c_tranexpandlog, 1},
    {"c_transheight", &C::c_transheight, 150, "", 5},
    {"c_transtrayballoon", &C::c_transtrayballoon, 0},
    {"c_transuploadcolor", &C::c_transuploadcolor, 0xDDFFFF},
    {"c_transdowncolor", &C::c_transdowncolor, 0xFFD1D1},
    {"c_transerrorcolor", &C::c_transerrorcolor, 0xDCD8F6},
    {"c_transprogresscolor", &C::c_transprogresscolor, 0xEAE5D8},
    {"c_transheaderstyle", &C::c_transheaderstyle, 1},
    {"c_throttleupload", &C::c_throttleupload, 3, "", 1},
    {"c_throttledownload", &C::c_throttledownload, 3, "", 1},
    {"c_checkfilelink", &C::c_checkfilelink, 0},
    {"c_previewcancel", &C::c_previewcancel, 1},
    // Logging is switched on only by hand in the file; the program never writes it.
    {"c_enablelog", &C::c_enablelog, 0, "", INT32_MIN, INT32_MAX, Text::Plain, Saved::Never},
    {"c_synctype", &C::c_synctype, 0},
    {"c_synckind", &C::c_synckind, 0},
    {"c_backupurl", &C::c_backupurl},
    {"c_posidprefix", &C::c_posidprefix},
    {"c_tistorybackupurl", &C::c_tistorybackupurl, 0, kExportUrl},
    {"c_tistoryposidprefix", &C::c_tistoryposidprefix, 0, "{blogid}-{id}"},
    {"c_showplacenotice", &C::c_showplacenotice, 1},
};
// Adding or dropping a key fails to compile until this count is changed with it.
static_assert(sizeof kKeys / sizeof kKeys[0] == 68);

// The bounds are inclusive: c_upload_retrytime 30 stays 30, while 45 loads as its default 7, and
// c_serveruserport 70000 loads as 10024.
std::int32_t Repaired(const Key& key, std::int32_t v) { return v < key.min || v > key.max ? key.number : v; }

}  // namespace

// Only defaults are set here; no file is read.
TSimpleConfig::TSimpleConfig() {
  for (const Key& key : kKeys) {
    std::visit(
        [&](auto member) {
          using T = std::remove_reference_t<decltype(this->*member)>;
          // Chosen at compile time for each alternative of the variant, so a text member never
          // reaches store.
          if constexpr (std::is_same_v<T, SettingText>)
            (this->*member).set(key.text);
          else if constexpr (std::is_same_v<T, SettingBool>)
            (this->*member).store(key.number != 0);
          else
            (this->*member).store(key.number);
        },
        key.field);
  }
}

// A function-local static, built on the first call; C++ makes that first initialization
// thread-safe.
TSimpleConfig& TSimpleConfig::Instance() {
  static TSimpleConfig instance;
  return instance;
}

// The file name is fixed, and only the folder comes from ConfigFolder.
std::string TSimpleConfig::DefaultFileName() { return ConfigFolder() + "/config.ini"; }

void TSimpleConfig::Load(const std::string& fileName) {
  IniFile ini;
  // Starting from an empty IniFile drops anything a failed load may have left, so every key falls
  // back to its default.
  if (!ini.Load(fileName)) ini = IniFile();  // unreadable: every key gets its default
  for (const Key& key : kKeys) {
    std::visit(
        [&](auto member) {
          using T = std::remove_reference_t<decltype(this->*member)>;
          if constexpr (std::is_same_v<T, SettingText>) {
            // A key missing from the file yields the table's default text.
            std::string v = ini.ReadString(kSection, key.name, key.text);
            if (key.form == Text::Base64) {
              std::string decoded;
              // Text that does not decode loads as empty, not as the raw text or the default.
              v = Base64Decode(v, decoded) ? decoded : std::string();
            }
            // An empty c_preview_image loads as ".jpg;.gif;.bmp;.png".
            if (key.form == Text::EmptyIsDefault && v.empty()) v = key.text;
            (this->*member).set(std::move(v));
          } else if constexpr (std::is_same_v<T, SettingBool>) {
            (this->*member).store(ini.ReadBool(kSection, key.name, key.number != 0));
          } else {
            (this->*member).store(Repaired(key, ini.ReadInteger(kSection, key.name, key.number)));
          }
        },
        key.field);
  }
}

bool TSimpleConfig::Save(const std::string& fileName, const WindowState& window) const {
  IniFile ini;
  // Returns false before anything is written when the file cannot be loaded.
  if (!ini.Load(fileName)) return false;  // never overwrite lines that could not be read
  // Any show state other than Normal counts as not normal.
  const bool normal = window.show == WindowState::Show::Normal;
  for (const Key& key : kKeys) {
    switch (key.saved) {
      case Saved::Never:
        continue;
      case Saved::WindowMax:
        // Written as true for every state other than Normal, minimised included.
        ini.WriteBool(kSection, key.name, !normal);
        continue;
      case Saved::WindowBounds: {
        // From the window, not the fields; while maximised or minimised the
        // file keeps the last normal bounds.
        if (!normal) continue;
        std::string_view name = key.name;
        // The value is picked by key name; any WindowBounds key other than the first three takes
        // the height.
        std::int32_t v = name == "window_left" ? window.left
                         : name == "window_top" ? window.top
                         : name == "window_width" ? window.width
                                                  : window.height;
        // Written only while the window is normal, so a maximised window leaves the file's
        // previous bounds in place.
        ini.WriteInteger(kSection, key.name, v);
        continue;
      }
      case Saved::Always:
        break;
    }
    // Only Always keys reach this point; each of the other cases ends with continue.
    std::visit(
        [&](auto member) {
          using T = std::remove_reference_t<decltype(this->*member)>;
          // In a const method member access yields const references, so these comparisons name
          // const types, unlike those in the constructor and in Load.
          if constexpr (std::is_same_v<T, const SettingText>) {
            std::string v = (this->*member).get();
            ini.WriteString(kSection, key.name, key.form == Text::Base64 ? Base64Encode(v) : v);
          } else if constexpr (std::is_same_v<T, const SettingBool>) {
            ini.WriteBool(kSection, key.name, (this->*member).load());
          } else {
            ini.WriteInteger(kSection, key.name, (this->*member).load());
          }
        },
        key.field);
  }
  // The result is whatever IniFile::Save reports.
  return ini.Save(fileName);
}

}  // namespace mirvanel
