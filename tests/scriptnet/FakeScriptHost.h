// A host for script runs: hands out a blog service made by a factory (the
// real Tblogapi on a test blog, or none) and an XML parser made by another,
// and answers GetApiUrl; everything else says no.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

#include "common/PluginInterfaces.h"

namespace mirvanel::test {

// Stands in for the plugin host during script runs. QueryInterface hands out a blog or XML parser
// service only when the matching factory is set, and GetApiUrl returns apiUrl. Every other call
// returns a fixed value, fails with 1, or gives back the default it was passed. onAsk is called
// first in both QueryInterface and GetApiUrl, before any factory runs, so a test can record which
// thread asked and in what order.
class FakeScriptHost final : public IPluginHost_V1 {
public:
  // Called for each blog service request; while unset, the request gets a null object and 1.
  std::function<IBlogAPIPlugin_V1*()> makeBlog;
  std::function<IXMLParsePlugin_V1*()> makeParser;
  // GetApiUrl hands out a pointer into this string, which stays valid only while the string is
  // left unchanged.
  std::string apiUrl;
  // Told of every question for a service or the address, with the asker's thread.
  std::function<void(const char* what)> onAsk;

  std::int32_t QueryInterface(const TGUID& iid, void** object) noexcept override {
    *object = nullptr;
    if (onAsk) onAsk("QueryInterface");
    if (iid == IBlogAPIPlugin_V1::IID && makeBlog) *object = makeBlog();
    if (iid == IXMLParsePlugin_V1::IID && makeParser) *object = makeParser();
    // 0 only when a factory returned a non-null object; an unknown iid or a factory returning null
    // leaves *object null and gives 1.
    return *object ? 0 : 1;
  }
  // No count is kept, so the host lives exactly as long as the test that owns it.
  std::int32_t AddRef() noexcept override { return -1; }
  std::int32_t Release() noexcept override { return -1; }

  std::int32_t GetFileCount() noexcept override { return 0; }
  std::int32_t GetSelCount() noexcept override { return 0; }
  std::int32_t GetListFile(std::int32_t, TListFileRec*) noexcept override { return 1; }
  std::int32_t IsFileSelected(std::int32_t) noexcept override { return 1; }
  std::int32_t SelectAndPreview(const char*, std::int32_t) noexcept override { return 1; }
  std::int32_t PreviewNext(const char*) noexcept override { return 1; }
  std::int32_t GetCurrentIndex() noexcept override { return -1; }
  std::uint8_t GetViewMode() noexcept override { return 0; }
  std::int32_t GetApiUrl(const char** url) noexcept override {
    if (onAsk) onAsk("GetApiUrl");
    *url = apiUrl.c_str();
    return 0;
  }
  std::int32_t GetSelectedCategory(TCategoryRec*) noexcept override { return 1; }
  std::int32_t GetSeedFile(std::int32_t, TSeedFileRec*) noexcept override { return 1; }
  // Sets *address to an empty string rather than leaving it unset, then reports failure.
  std::int32_t GetSeedFilePart(std::int32_t, std::int32_t, const char** address) noexcept override {
    *address = "";
    return 1;
  }
  // Nothing is stored, so every setting reads back as the default the caller passed.
  std::int32_t ReadInteger(const char*, const char*, std::int32_t d) noexcept override { return d; }
  std::int32_t WriteInteger(const char*, const char*, std::int32_t) noexcept override { return 1; }
  // Assumes buffer holds at least kReadStringBufferSize bytes. The default is copied truncated to
  // fit, and a null default leaves an empty string.
  std::int32_t ReadString(const char*, const char*, char* buffer, const char* d) noexcept override {
    buffer[0] = '\0';
    if (d) std::snprintf(buffer, kReadStringBufferSize, "%s", d);
    return 0;
  }
  std::int32_t WriteString(const char*, const char*, const char*) noexcept override { return 1; }
  std::int32_t AddMenuCommand(QMenu*, TPluginCommand*) noexcept override { return 1; }
  std::int32_t RemoveMenuCommand(QMenu*) noexcept override { return 1; }
  std::int32_t ShowPreviewPlugin(const char*, std::uint8_t) noexcept override { return 1; }
  std::int32_t GetHostVersion(const char** version) noexcept override {
    *version = "0.1.0.0";
    return 0;
  }
  std::int32_t OpenBlogPost(const char*) noexcept override { return 1; }
  // 10 × 1048576 = 10485760 bytes, that is 10 MiB.
  std::int32_t GetSplitSize() noexcept override { return 10 * 1048576; }
};

}  // namespace mirvanel::test
