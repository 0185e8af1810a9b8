/*
 * Reads a seed into content_ and answers the plug-in interface's queries about it. A load from a
 * file or an http address resets content_ and then parses the bytes; each failure stores a text in
 * lastError_ through Fail and returns 1, success returns 0. The getters hand out pointers into
 * content_ and lastError_, valid until a later load or failure replaces those strings. Release
 * deletes the object when the count reaches zero.
 */
#include "engine/Tseedread.h"

#include <algorithm>
#include <cctype>
#include <new>

#include "common/RecordText.h"
#include "engine/SeedFetch.h"
#include "engine/SeedFileIO.h"

namespace mirvanel {

ComPtr<Tseedread> Tseedread::Create() { return ComPtr<Tseedread>::Adopt(new Tseedread()); }

std::int32_t Tseedread::Fail(std::string text) {
  lastError_ = std::move(text);
  return 1;
}

std::int32_t Tseedread::ReadSeed(std::string_view bytes) {
  std::string error = ParseSeed(bytes, content_);
  if (!error.empty()) return Fail(std::move(error));
  return 0;
}

const SeedEntry* Tseedread::GetFileRecord(std::int32_t index) const {
  // Negative and past-the-end indices both give null, which the plug-in getters turn into return
  // code 1.
  if (index < 0 || static_cast<std::size_t>(index) >= content_.files.size()) return nullptr;
  return &content_.files[static_cast<std::size_t>(index)];
}

std::int32_t Tseedread::QueryInterface(const TGUID& iid, void** object) noexcept {
  if (!object) return 1;
  // Either interface id gives the same object pointer with one reference added for the caller; any
  // other id nulls the out pointer and returns 1.
  if (iid == IUnknown::IID || iid == ISeedReadPlugin_V1::IID) {
    AddRef();
    *object = static_cast<ISeedReadPlugin_V1*>(this);
    return 0;
  }
  *object = nullptr;
  return 1;
}

std::int32_t Tseedread::AddRef() noexcept { return refs_.add(); }

std::int32_t Tseedread::Release() noexcept {
  std::int32_t left = refs_.drop();
  // The count is copied to a local first, so nothing of the deleted object is read to return it.
  if (left == 0) delete this;
  return left;
}

std::int32_t Tseedread::LoadSeed(const char* pathOrUrl) noexcept { return Load(pathOrUrl, nullptr); }

std::int32_t Tseedread::LoadSeedWith(const char* pathOrUrl, SeedPartClient& client) noexcept {
  return Load(pathOrUrl, &client);
}

std::int32_t Tseedread::Load(const char* pathOrUrl, SeedPartClient* client) noexcept {
  try {
    // Cleared first, so a failed load reports no files from an earlier seed.
    content_ = SeedContent{};
    std::string source = pathOrUrl ? pathOrUrl : "";
    std::string lower = source;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::string bytes;
    if (lower.starts_with("http")) {
      // Whatever the status: a page that is not a seed fails the magic test.
      SeedFetchResult got = client ? FetchSeed(source, *client) : FetchSeed(source);
      return ReadSeed(got.body);
    }
    // A read error falls out of the switch and gets the same text as a missing file.
    switch (ReadSeedFile(source, bytes)) {
      case SeedFileRead::Ok:
        return ReadSeed(bytes);
      case SeedFileRead::Missing:
        return Fail(std::string(kSeedMissingText));
      case SeedFileRead::IoError:
        break;
    }
    return Fail(std::string(kSeedMissingText));
  } catch (const std::bad_alloc&) {
    return Fail(std::string(kSeedTruncatedText));
  } catch (...) {
    return Fail(std::string(kSeedMissingText));
  }
}

std::int32_t Tseedread::GetSeedInfo(const char** title, const char** description) noexcept {
  if (title) *title = content_.title.c_str();
  if (description) *description = content_.description.c_str();
  return 0;
}

std::int32_t Tseedread::GetLastErrorText(const char** text) noexcept {
  if (text) *text = lastError_.c_str();
  return 0;
}

std::int32_t Tseedread::GetFileCount() noexcept { return static_cast<std::int32_t>(content_.files.size()); }

std::int32_t Tseedread::GetSeedFile(std::int32_t index, TSeedFileRec* record) noexcept {
  const SeedEntry* e = GetFileRecord(index);
  if (!e || !record) return 1;
  SetRecordText(record->name, e->name, kSeedFileNameMax);
  record->size = e->size;
  record->partCount = e->partCount;
  record->reserved = 0;
  record->date = e->date;
  return 0;
}

std::int32_t Tseedread::GetSeedFilePart(std::int32_t index, std::int32_t part, const char** address) noexcept {
  const SeedEntry* e = GetFileRecord(index);
  if (!e || part < 0 || static_cast<std::size_t>(part) >= e->parts.size()) {
    // An out-of-range request still sets an empty string, so the caller's pointer is not left
    // holding an old address.
    if (address) *address = "";
    return 1;
  }
  if (address) *address = e->parts[static_cast<std::size_t>(part)].c_str();
  return 0;
}

}  // namespace mirvanel
