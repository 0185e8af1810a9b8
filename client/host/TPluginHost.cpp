/*
 * Answers each plug-in call from the main window, its account and seed objects, or the registry
 * helpers; the status methods return 0 for success and 1 for failure. Most methods catch any
 * exception and give their failure value instead. Texts handed out live in member strings, so the
 * pointers stay valid after return. OpenBlogPost alone runs a nested event loop; waiting_ and
 * closeWhenDone_ let the window defer a close until it ends.
 */
#include "client/host/TPluginHost.h"

#include <algorithm>
#include <climits>

#include <QApplication>
#include <QEventLoop>
#include <QString>
#include <QTimer>

#include "client/dialogs/MessageBoxes.h"
#include "client/login/BackgroundCall.h"
#include "client/main/Tfrmmain.h"
#include "common/RecordText.h"
#include "common/RegistryHelpers.h"
#include "engine/TSimpleConfig.h"
#include "engine/Tseedread.h"
#include "engine/Ttistory.h"

namespace mirvanel {

namespace {

// A null text from a plug-in becomes an empty view, so no std::string is built from null.
std::string_view Text(const char* text) { return text ? std::string_view(text) : std::string_view(); }

// The first max characters (not bytes) of a UTF-8 text.
std::string_view FirstCharacters(std::string_view text, std::size_t max) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // UTF-8 continuation bytes (10xxxxxx) are skipped, so only the first byte of each character is
    // counted.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // inside a character
    // Cuts before the start of character max+1; e.g. "abc" with max 2 stops at i = 2 and gives
    // "ab", while a text of max characters or fewer comes back whole.
    if (chars++ == max) return text.substr(0, i);
  }
  return text;
}

}  // namespace

TPluginHost::TPluginHost(Tfrmmain& window, std::string hostVersion)
    : window_(window), hostVersion_(std::move(hostVersion)) {}

// E.g. section "view" and key "width" give kSettingsKey + "view_width"; sections longer than
// kSectionMax characters share the path of their first 255 characters.
std::string TPluginHost::SettingPath(const char* section, const char* key) {
  return std::string(kSettingsKey) + std::string(FirstCharacters(Text(section), kSectionMax)) + "_" +
         std::string(Text(key));
}

void TPluginHost::ShowWarning(const std::string& text) { MessageBoxes::Warning(&window_, QString::fromStdString(text)); }

// On failure *object is set to null, so the caller does not read a stale pointer.
std::int32_t TPluginHost::QueryInterface(const TGUID& iid, void** object) noexcept {
  try {
    return window_.QueryHostInterface(iid, object);
  } catch (...) {
    if (object) *object = nullptr;
    return 1;
  }
}

std::int32_t TPluginHost::GetFileCount() noexcept { return window_.FileCount(); }

std::int32_t TPluginHost::GetSelCount() noexcept {
  try {
    return static_cast<std::int32_t>(window_.SelectedRows().size());
  } catch (...) {
    return 0;
  }
}

std::int32_t TPluginHost::GetListFile(std::int32_t index, TListFileRec* record) noexcept {
  try {
    const FileListRow* row = window_.RowAt(index);
    if (!row || !record) return 1;
    const Tfilerec& file = row->file;
    std::string folder;
    // The folder name is looked up only with an open account and a non-empty category id;
    // otherwise it is left empty.
    if (Ttistory* account = window_.Account(); account && !file.categoryid.empty())
      folder = account->CategoryNameById(file.categoryid);
    record->ID = file.ID;
    SetRecordText(record->filename, file.filename, kListFileNameMax);
    record->size = file.size;
    record->wdate = file.wdate;
    SetRecordText(record->foldername, folder, kListFileFolderMax);
    record->rcount = file.rcount;
    return 0;
  } catch (...) {
    return 1;
  }
}

std::int32_t TPluginHost::IsFileSelected(std::int32_t index) noexcept {
  try {
    const std::vector<int> rows = window_.SelectedRows();
    // binary_search needs SelectedRows in ascending order; 0 means selected and 1 not selected,
    // following the interface's status convention.
    return std::binary_search(rows.begin(), rows.end(), index) ? 0 : 1;
  } catch (...) {
    return 1;
  }
}

std::int32_t TPluginHost::SelectAndPreview(const char* pluginName, std::int32_t index) noexcept {
  try {
    return window_.SelectAndPreview(QString::fromUtf8(Text(pluginName)), index);
  } catch (...) {
    return 1;
  }
}

std::int32_t TPluginHost::PreviewNext(const char* pluginName) noexcept {
  try {
    return window_.PreviewNext(QString::fromUtf8(Text(pluginName)));
  } catch (...) {
    return 1;
  }
}

std::int32_t TPluginHost::GetCurrentIndex() noexcept { return window_.PreviewIndex(); }

// 1 for the seed view, 0 for any other list mode.
std::uint8_t TPluginHost::GetViewMode() noexcept { return window_.Mode() == Tfrmmain::ListMode::Seed ? 1 : 0; }

std::int32_t TPluginHost::GetApiUrl(const char** url) noexcept {
  // The URL is given only when the account has a blog id; otherwise *url points at an empty
  // apiUrl_. Clearing first keeps an earlier URL from showing through after a failure.
  std::int32_t result = 1;
  try {
    apiUrl_.clear();
    if (Ttistory* account = window_.Account()) {
      const TtistoryAccount a = account->Account();
      if (!a.blogid.empty()) {
        apiUrl_ = a.apiurl;
        result = 0;
      }
    }
  } catch (...) {
    apiUrl_.clear();
    result = 1;
  }
  if (url) *url = apiUrl_.c_str();
  return result;
}

std::int32_t TPluginHost::GetSelectedCategory(TCategoryRec* record) noexcept {
  try {
    const std::string id = window_.SelectedCategoryId();
    if (id.empty() || !record) return 1;
    SetRecordText(record->name, window_.SelectedCategoryName().toStdString());
    SetRecordText(record->id, id);
    return 0;
  } catch (...) {
    return 1;
  }
}

std::int32_t TPluginHost::GetSeedFile(std::int32_t index, TSeedFileRec* record) noexcept {
  try {
    Tseedread* seed = window_.OpenedSeed();
    const FileListRow* row = window_.RowAt(index);
    // Only in seed mode with a seed open; the row's seedIndex, not the list index, addresses the
    // file inside the seed.
    if (window_.Mode() != Tfrmmain::ListMode::Seed || !seed || !row || !record) return 1;
    return seed->GetSeedFile(row->seedIndex, record);
  } catch (...) {
    return 1;
  }
}

std::int32_t TPluginHost::GetSeedFilePart(std::int32_t index, std::int32_t part, const char** address) noexcept {
  std::int32_t result = 1;
  try {
    // Cleared first so a failure hands back an empty text, not an earlier part.
    seedPart_.clear();
    Tseedread* seed = window_.OpenedSeed();
    const FileListRow* row = window_.RowAt(index);
    const char* text = nullptr;
    // Copied: the seed may be closed while the plug-in still holds the text.
    if (window_.Mode() == Tfrmmain::ListMode::Seed && seed && row &&
        seed->GetSeedFilePart(row->seedIndex, part, &text) == 0) {
      seedPart_ = Text(text);
      result = 0;
    }
  } catch (...) {
    seedPart_.clear();
    result = 1;
  }
  if (address) *address = seedPart_.c_str();
  return result;
}

std::int32_t TPluginHost::ReadInteger(const char* section, const char* key, std::int32_t defaultValue) noexcept {
  try {
    std::int32_t value = defaultValue;
    // value is only used when the read succeeds; otherwise defaultValue comes back.
    if (!ReadRegInteger(HKEY_LOCAL_MACHINE, SettingPath(section, key), value)) return defaultValue;
    return value;
  } catch (...) {
    return defaultValue;
  }
}

std::int32_t TPluginHost::WriteInteger(const char* section, const char* key, std::int32_t value) noexcept {
  try {
    return WriteRegInteger(HKEY_LOCAL_MACHINE, SettingPath(section, key), value) ? 0 : 1;
  } catch (...) {
    return 1;
  }
}

std::int32_t TPluginHost::ReadString(const char* section, const char* key, char* buffer,
                                     const char* defaultValue) noexcept {
  if (!buffer) return 1;
  std::string value(Text(defaultValue));
  try {
    std::string stored;
    if (ReadRegString(HKEY_LOCAL_MACHINE, SettingPath(section, key), stored)) value = std::move(stored);
  } catch (...) {
  }
  // Returns 0 whenever a buffer is given: a failed read or an exception keeps the default, copied
  // with a limit of kReadStringBufferSize - 1.
  CopyRecordText(buffer, kReadStringBufferSize, kReadStringBufferSize - 1, value);
  return 0;
}

std::int32_t TPluginHost::WriteString(const char* section, const char* key, const char* value) noexcept {
  try {
    return WriteRegString(HKEY_LOCAL_MACHINE, SettingPath(section, key), Text(value)) ? 0 : 1;
  } catch (...) {
    return 1;
  }
}

std::int32_t TPluginHost::AddMenuCommand(QMenu* parentMenu, TPluginCommand* command) noexcept {
  try {
    return window_.AddMenuCommand(parentMenu, command);
  } catch (...) {
    return 1;
  }
}

std::int32_t TPluginHost::RemoveMenuCommand(QMenu* menu) noexcept {
  try {
    return window_.RemoveMenuCommand(menu);
  } catch (...) {
    return 1;
  }
}

std::int32_t TPluginHost::ShowPreviewPlugin(const char* pluginName, std::uint8_t show) noexcept {
  try {
    return window_.ShowPreviewPlugin(QString::fromUtf8(Text(pluginName)), show != 0);
  } catch (...) {
    return 1;
  }
}

std::int32_t TPluginHost::GetHostVersion(const char** version) noexcept {
  if (version) *version = hostVersion_.c_str();
  return 0;
}

std::int32_t TPluginHost::OpenBlogPost(const char* postId) noexcept {
  try {
    Ttistory* account = window_.Account();
    // Refused while another OpenBlogPost is waiting, so only one nested loop runs at a time.
    if (!account || waiting_) return 1;
    const std::string id(Text(postId));
    std::string link;
    std::string error;
    {
      // The blog answers on a worker; the window keeps painting meanwhile
      // but takes no input, as during any blocking call of a plug-in.
      waiting_ = true;
      QApplication::setOverrideCursor(Qt::WaitCursor);
      QEventLoop loop;
      BackgroundCall call(&loop);
      // link and error are captured by reference; they live on this frame, which stays until
      // loop.exec returns after the finish callback quits the loop.
      call.Start([account, &id, &link, &error] { account->GetPostLink(id, link, error); }, [&loop] { loop.quit(); });
      loop.exec(QEventLoop::ExcludeUserInputEvents);
      QApplication::restoreOverrideCursor();
      waiting_ = false;
    }
    // A close asked for during the wait is posted with a zero timer, so it runs only after this
    // call has returned to the plug-in.
    if (closeWhenDone_) {
      closeWhenDone_ = false;
      QTimer::singleShot(0, &window_, [window = &window_] { window->close(); });
    }
    if (!error.empty()) {
      MessageBoxes::Error(&window_, QString::fromStdString(error));
      return 1;
    }
    window_.OpenBlogPage(QString::fromStdString(link));
    return 0;
  } catch (...) {
    // An exception leaves waiting_ reset so later calls are not refused.
    waiting_ = false;
    return 1;
  }
}

std::int32_t TPluginHost::GetSplitSize() noexcept {
  Ttistory* account = window_.Account();
  if (!account) return 0;
  // SplitSize is multiplied by 1048576; e.g. 2048 gives 2,147,483,648, one over INT32_MAX, so
  // 2,147,483,647 is returned.
  const std::int64_t bytes = std::int64_t(account->SplitSize()) * 1048576;
  // A part size the 32-bit result cannot hold is given as the largest it can.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(bytes, 0, INT32_MAX));
}

}  // namespace mirvanel
