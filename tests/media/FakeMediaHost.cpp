/*
 * Serves the plug-in host interface from plain in-memory fields that tests set and inspect: rows
 * hold the file list and its selection, settings hold stored values, and commands collect the menu
 * records the plug-in registers. PreviewRow, SelectAndPreview and PreviewNext call back into the
 * plug-in held in plugin, moving currentIndex and appending each previewed name to previews.
 * Setting reads and writes ignore the section, so every key shares one map, and every write is
 * also logged in order in writes. Several calls the tests do not exercise just answer 1, the
 * interface's failure code, as the others do on bad input.
 */
#include "tests/media/FakeMediaHost.h"

#include "common/ComPtr.h"
#include "common/RecordText.h"
#include "common/TextHelpers.h"
#include "engine/Tseedread.h"

namespace mirvanel::test {

// Linear search by the plug-in's own command number, not the commandId handed out by
// AddMenuCommand; nullptr when the plug-in registered no such command.
TPluginCommand* FakeMediaHost::Command(std::int32_t commandNo) const {
  for (TPluginCommand* c : commands)
    if (c->commandNo == commandNo) return c;
  return nullptr;
}

std::int32_t FakeMediaHost::QueryInterface(const TGUID& iid, void** object) noexcept {
  if (!object) return 1;
  *object = nullptr;
  // Answers 0 on success and 1 otherwise, and clears *object first so a refused request leaves no
  // stale pointer.
  if (iid == IUnknown::IID || iid == IPluginHost_V1::IID) {
    *object = static_cast<IPluginHost_V1*>(this);
    return 0;
  }
  // With offerBalloon false the balloon interface is refused, letting tests run the plug-in
  // without it.
  if (iid == IballoonPlugin_V1::IID && offerBalloon) return balloon.QueryInterface(iid, object);
  if (iid == ISeedReadPlugin_V1::IID) {
    // A new reader per request, as the program hands them out.
    ComPtr<Tseedread> reader = Tseedread::Create();
    return reader->QueryInterface(iid, object);
  }
  return 1;
}

std::int32_t FakeMediaHost::GetSelCount() noexcept {
  std::int32_t n = 0;
  for (const FakeRow& r : rows) n += r.selected ? 1 : 0;
  return n;
}

std::int32_t FakeMediaHost::GetListFile(std::int32_t index, TListFileRec* record) noexcept {
  if (!record || index < 0 || index >= GetFileCount()) return 1;
  *record = TListFileRec{};
  // IDs are one-based: row 0 is reported as ID 1.
  record->ID = index + 1;
  SetRecordText(record->filename, rows[index].name, kListFileNameMax);
  record->size = rows[index].size;
  return 0;
}

std::int32_t FakeMediaHost::IsFileSelected(std::int32_t index) noexcept {
  // The interface uses 0 for yes: 0 only for an in-range selected row, 1 for unselected or
  // out-of-range indexes.
  return index >= 0 && index < GetFileCount() && rows[index].selected ? 0 : 1;
}

void FakeMediaHost::Select(std::int32_t index) {
  // Clears every other row first, so afterwards exactly one row is selected.
  for (FakeRow& r : rows) r.selected = false;
  rows[index].selected = true;
}

std::int32_t FakeMediaHost::PreviewRow(std::int32_t index) {
  if (!plugin || index < 0 || index >= GetFileCount()) return 1;
  ComPtr<IPreviewPlugin_V1> preview = ComPtr<IBasePlugin>::Share(plugin).query<IPreviewPlugin_V1>();
  if (!preview) return 1;
  const FakeRow& row = rows[index];
  // A nonzero CanPreview means the plug-in declined; then neither currentIndex nor previews
  // change.
  if (preview->CanPreview(row.name.c_str()) != 0) return 1;
  currentIndex = index;
  previews.push_back(row.name);
  // Only mode 0 is docked, and only when a preview area was given; the 520x160 bounds are fixed.
  if (preview->GetPreviewMode() == 0 && previewArea) {
    preview->SetParentWindow(previewArea);
    preview->SetBounds(0, 0, 520, 160);
  }
  preview->Preview(row.name.c_str(), row.url.c_str());
  return 0;
}

std::int32_t FakeMediaHost::SelectAndPreview(const char*, std::int32_t index) noexcept {
  if (index < 0 || index >= GetFileCount()) return 1;
  Select(index);
  // Answers 0 once the index is valid even when PreviewRow is refused; the plug-in name is not
  // checked here.
  PreviewRow(index);
  return 0;
}

bool FakeMediaHost::Suits(std::int32_t index, const char* pluginName) {
  const char* name = nullptr;
  // A null pluginName compares as "", so it matches no plug-in that reports a non-empty name; the
  // comparison ignores case.
  if (!plugin || plugin->GetName(&name) != 0 || !name || !EqualsNoCase(name, pluginName ? pluginName : "")) return false;
  ComPtr<IPreviewPlugin_V1> preview = ComPtr<IBasePlugin>::Share(plugin).query<IPreviewPlugin_V1>();
  return preview && preview->CanPreview(rows[index].name.c_str()) == 0;
}

std::int32_t FakeMediaHost::PreviewNext(const char* pluginName) noexcept {
  // Counted before the checks, so refused calls are counted too.
  ++previewNextCalls;
  if (!musicRepeat || rows.empty()) return 1;
  const std::int32_t n = GetFileCount();
  std::int32_t i = currentIndex;
  // Starts from the row after currentIndex and wraps; with currentIndex -1 and three rows it tries
  // 0, 1, 2, 0, 1, 2. It can land on the current row again after a full lap.
  for (std::int32_t step = 0; step < 2 * n; ++step) {
    i = (i + 1) % n;
    if (!Suits(i, pluginName)) continue;
    Select(i);
    PreviewRow(i);
    return 0;
  }
  return 1;
}

std::int32_t FakeMediaHost::GetApiUrl(const char** url) noexcept {
  if (url) *url = "";
  return 1;
}

std::int32_t FakeMediaHost::GetSeedFilePart(std::int32_t, std::int32_t, const char** address) noexcept {
  if (address) *address = "";
  return 1;
}

std::int32_t FakeMediaHost::ReadInteger(const char*, const char* key, std::int32_t defaultValue) noexcept {
  auto it = settings.find(key ? key : "");
  if (it == settings.end()) return defaultValue;
  try {
    // std::stoi reads a leading number, so "12x" gives 12; text with no number, or a number out of
    // range, throws and yields the default.
    return std::stoi(it->second);
  } catch (...) {
    return defaultValue;
  }
}

std::int32_t FakeMediaHost::WriteInteger(const char* section, const char* key, std::int32_t value) noexcept {
  // Goes through WriteString so integer writes land in settings and writes as text, such as
  // "movietype=0".
  return WriteString(section, key, std::to_string(value).c_str());
}

std::int32_t FakeMediaHost::ReadString(const char*, const char* key, char* buffer, const char* defaultValue) noexcept {
  if (!buffer) return 1;
  auto it = settings.find(key ? key : "");
  std::string value = it != settings.end() ? it->second : (defaultValue ? defaultValue : "");
  // At most kReadStringBufferSize - 1 characters are copied, so long values come back cut short.
  CopyRecordText(buffer, kReadStringBufferSize, kReadStringBufferSize - 1, value);
  return 0;
}

std::int32_t FakeMediaHost::WriteString(const char*, const char* key, const char* value) noexcept {
  std::string k = key ? key : "", v = value ? value : "";
  settings[k] = v;
  writes.push_back(k + "=" + v);
  return 0;
}

std::int32_t FakeMediaHost::AddMenuCommand(QMenu* parentMenu, TPluginCommand* command) noexcept {
  if (!command || (parentMenu != fileMenu && parentMenu != pluginMenu)) return 1;
  // IDs start at 1 and grow with each accepted command; refused commands do not use one up.
  command->commandId = ++lastCommandId_;
  command->menu = parentMenu;
  // Only the pointer is kept; the record must outlive the host's use of commands.
  commands.push_back(command);
  return 0;
}

std::int32_t FakeMediaHost::GetHostVersion(const char** version) noexcept {
  // Points into hostVersion, so the text stays valid only while that string is unchanged.
  if (version) *version = hostVersion.c_str();
  return 0;
}

}  // namespace mirvanel::test
