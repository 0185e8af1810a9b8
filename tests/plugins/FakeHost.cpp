/*
 * Implements the plug-in host interface for the plug-in tests. Settings live in a map keyed
 * "section_key", and every write is also appended to written in call order. Menu commands are
 * accepted only for the two marker menus; they are passed to the plug-in manager and then
 * recorded. The balloon service is handed out through QueryInterface only while offerBalloon is
 * set. The other queries answer with fixed failure values in the header.
 */
#include "tests/plugins/FakeHost.h"

#include <cstdlib>

#include "common/RecordText.h"

namespace mirvanel::test {

namespace {
// A null section or key counts as empty, so section null with key "x" gives "_x".
std::string Key(const char* section, const char* key) {
  return std::string(section ? section : "") + "_" + (key ? key : "");
}
}  // namespace

int FakeHost::Setting(const std::string& section, const std::string& key, int missing) const {
  auto it = settings.find(section + "_" + key);
  // A missing key gives missing, -1 unless stated. Text that is not a number gives 0 through atoi.
  return it == settings.end() ? missing : std::atoi(it->second.c_str());
}

std::int32_t FakeHost::QueryInterface(const TGUID& iid, void** object) noexcept {
  if (!object) return 1;
  // The balloon's own QueryInterface fills object and decides the return value.
  if (offerBalloon && iid == IballoonPlugin_V1::IID) return balloon.QueryInterface(iid, object);
  *object = nullptr;
  return 1;
}

std::int32_t FakeHost::GetApiUrl(const char** url) noexcept {
  if (url) *url = apiUrl.c_str();
  // The empty string is still handed out, but the return value is 1.
  return apiUrl.empty() ? 1 : 0;
}

std::int32_t FakeHost::ReadInteger(const char* section, const char* key, std::int32_t defaultValue) noexcept {
  auto it = settings.find(Key(section, key));
  if (it == settings.end()) return defaultValue;
  char* end = nullptr;
  long value = std::strtol(it->second.c_str(), &end, 10);
  // The whole stored text must be a number: "12a" or an empty value gives defaultValue.
  return end && *end == 0 && !it->second.empty() ? static_cast<std::int32_t>(value) : defaultValue;
}

std::int32_t FakeHost::WriteInteger(const char* section, const char* key, std::int32_t value) noexcept {
  settings[Key(section, key)] = std::to_string(value);
  written.push_back(Key(section, key));
  return 0;
}

std::int32_t FakeHost::WriteString(const char* section, const char* key, const char* value) noexcept {
  settings[Key(section, key)] = value ? value : "";
  written.push_back(Key(section, key));
  return 0;
}

std::int32_t FakeHost::GetSeedFilePart(std::int32_t, std::int32_t, const char** address) noexcept {
  if (address) *address = "";
  return 1;
}

std::int32_t FakeHost::ReadString(const char* section, const char* key, char* buffer, const char* defaultValue) noexcept {
  auto it = settings.find(Key(section, key));
  const char* value = it != settings.end() ? it->second.c_str() : defaultValue ? defaultValue : "";
  // A missing key with a null default copies an empty string. The copy is bounded by
  // kReadStringBufferSize.
  CopyRecordText(buffer, kReadStringBufferSize, kReadStringBufferSize - 1, value);
  return 0;
}

std::int32_t FakeHost::AddMenuCommand(QMenu* parentMenu, TPluginCommand* command) noexcept {
  // A null command, or a menu other than the two markers, is refused with 1.
  if (!command || (parentMenu != fileMenu && parentMenu != pluginMenu)) return 1;
  manager_.AddCommand(command);
  command->menu = parentMenu;
  commands.push_back(command);
  return 0;
}

std::int32_t FakeHost::GetHostVersion(const char** version) noexcept {
  // The pointer refers to the manager's string, not to a copy.
  if (version) *version = manager_.HostVersion().c_str();
  return 0;
}

}  // namespace mirvanel::test
