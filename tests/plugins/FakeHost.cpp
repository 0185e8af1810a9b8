#include "tests/plugins/FakeHost.h"

#include "common/RecordText.h"

namespace mirvanel::test {

std::int32_t FakeHost::GetApiUrl(const char** url) noexcept {
  if (url) *url = "";
  return 1;
}

std::int32_t FakeHost::GetSeedFilePart(std::int32_t, std::int32_t, const char** address) noexcept {
  if (address) *address = "";
  return 1;
}

std::int32_t FakeHost::ReadString(const char*, const char*, char* buffer, const char* defaultValue) noexcept {
  CopyRecordText(buffer, kReadStringBufferSize, kReadStringBufferSize - 1, defaultValue ? defaultValue : "");
  return 0;
}

std::int32_t FakeHost::AddMenuCommand(QMenu* parentMenu, TPluginCommand* command) noexcept {
  if (!command || (parentMenu != fileMenu && parentMenu != pluginMenu)) return 1;
  manager_.AddCommand(command);
  command->menu = parentMenu;
  return 0;
}

std::int32_t FakeHost::GetHostVersion(const char** version) noexcept {
  if (version) *version = manager_.HostVersion().c_str();
  return 0;
}

}  // namespace mirvanel::test
