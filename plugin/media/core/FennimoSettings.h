// The plug-in's settings in the host's store, section "plug_fennimo". Key
// names are spelled as stored files have them ("defalut" included).
#pragma once

#include <cstdint>
#include <string>

namespace mirvanel {
class IPluginHost_V1;
}

namespace mirvanel::fennimo {

inline constexpr const char* kSettingsSection = "plug_fennimo";

// Reads and writes one host's settings; with no host every read gives its
// default and writes go nowhere.
class HostSettings {
public:
  explicit HostSettings(IPluginHost_V1* host) : host_(host) {}
  // Clamped to lo..hi.
  std::int32_t ReadInteger(const char* key, std::int32_t defaultValue, std::int32_t lo, std::int32_t hi) const;
  // Through the host's 1024-byte buffer, then trimmed.
  std::string ReadString(const char* key, const char* defaultValue) const;
  void WriteInteger(const char* key, std::int32_t value) const;
  void WriteString(const char* key, const std::string& value) const;

private:
  IPluginHost_V1* host_;
};

// What LoadSettings reads: the kinds' lists and how each kind is handled.
struct FennimoSettings {
  std::string previewImage = ".jpg;.gif;.bmp;.png";
  std::string previewMusic = ".mp3;.wma;.ogg";
  std::string previewMovie = ".wmv;.flv;.avi";
  std::int32_t useMusicDefault = 0;  // 1 = leave music to the host's own preview
  std::int32_t useImageDefault = 0;
  std::int32_t useMovieDefault = 1;
  std::int32_t movieType = 1;  // 0 = the configured program, 1 = the desktop's handler
  std::string movieExecute;

  void Load(const HostSettings& store);
};

}  // namespace mirvanel::fennimo
