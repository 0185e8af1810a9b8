/*
 * Wraps the host's settings calls for the section kSettingsSection and fills FennimoSettings from
 * them. Each read falls back to its default when there is no host. Integers are clamped after
 * reading, so a stored value out of range becomes the nearest bound.
 */
#include "plugin/media/core/FennimoSettings.h"

#include <algorithm>

#include "common/PluginInterfaces.h"
#include "common/RecordText.h"
#include "common/TextHelpers.h"

namespace mirvanel::fennimo {

std::int32_t HostSettings::ReadInteger(const char* key, std::int32_t defaultValue, std::int32_t lo,
                                       std::int32_t hi) const {
  std::int32_t v = host_ ? host_->ReadInteger(kSettingsSection, key, defaultValue) : defaultValue;
  return std::clamp(v, lo, hi);
}

std::string HostSettings::ReadString(const char* key, const char* defaultValue) const {
  if (!host_) return Trim(defaultValue);
  // Zeroed first, so any bytes the host leaves untouched are already terminators.
  char buffer[kReadStringBufferSize] = {};
  host_->ReadString(kSettingsSection, key, buffer, defaultValue);
  buffer[kReadStringBufferSize - 1] = 0;  // whatever the host wrote, the text ends inside the buffer
  return Trim(FieldText(buffer, sizeof buffer));
}

void HostSettings::WriteInteger(const char* key, std::int32_t value) const {
  if (host_) host_->WriteInteger(kSettingsSection, key, value);
}

void HostSettings::WriteString(const char* key, const std::string& value) const {
  if (host_) host_->WriteString(kSettingsSection, key, value.c_str());
}

void FennimoSettings::Load(const HostSettings& store) {
  previewImage = store.ReadString("preview_image", ".jpg;.gif;.bmp;.png");
  previewMusic = store.ReadString("preview_music", ".mp3;.wma;.ogg");
  previewMovie = store.ReadString("preview_movie", ".wmv;.flv;.avi");
  // Each default matches the struct's own initial value, so a missing key restores it. The 0..1
  // range turns a stored 5 into 1 and a stored -3 into 0.
  useMusicDefault = store.ReadInteger("usemusicdefalut", 0, 0, 1);
  useImageDefault = store.ReadInteger("useimagedefalut", 0, 0, 1);
  useMovieDefault = store.ReadInteger("usemoviedefalut", 1, 0, 1);
  movieType = store.ReadInteger("movietype", 1, 0, 1);
  movieExecute = store.ReadString("movieexecute", "");
}

}  // namespace mirvanel::fennimo
