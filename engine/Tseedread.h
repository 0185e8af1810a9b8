// The seed reader: loads a seed from a local path or an http address and
// hands out its files. Handed to plug-ins as ISeedReadPlugin_V1, so it is
// reference counted and dies with its last reference. It has no lock: it is
// used on the thread that made it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/ComPtr.h"
#include "common/PluginInterfaces.h"
#include "common/RefCount.h"
#include "common/SeedFormat.h"

namespace mirvanel {

class SeedPartClient;

class Tseedread final : public ISeedReadPlugin_V1 {
public:
  static ComPtr<Tseedread> Create();

  // 0 when a seed was read, 1 otherwise with the last error text set.
  std::int32_t ReadSeed(std::string_view bytes);
  // The file at index, or null outside 0..count-1.
  const SeedEntry* GetFileRecord(std::int32_t index) const;

  const std::string& Title() const { return content_.title; }
  const std::string& Description() const { return content_.description; }
  const std::string& LastError() const { return lastError_; }
  const SeedContent& Content() const { return content_; }
  // LoadSeed with a web address fetched through the caller's client, which
  // another thread may abort (a window closing while a seed arrives).
  std::int32_t LoadSeedWith(const char* pathOrUrl, SeedPartClient& client) noexcept;

  // IUnknown
  std::int32_t QueryInterface(const TGUID& iid, void** object) noexcept override;
  std::int32_t AddRef() noexcept override;
  std::int32_t Release() noexcept override;

  // ISeedReadPlugin_V1
  std::int32_t LoadSeed(const char* pathOrUrl) noexcept override;
  std::int32_t GetSeedInfo(const char** title, const char** description) noexcept override;
  std::int32_t GetLastErrorText(const char** text) noexcept override;
  std::int32_t GetFileCount() noexcept override;
  std::int32_t GetSeedFile(std::int32_t index, TSeedFileRec* record) noexcept override;
  std::int32_t GetSeedFilePart(std::int32_t index, std::int32_t part, const char** address) noexcept override;

private:
  Tseedread() = default;
  ~Tseedread() = default;
  std::int32_t Fail(std::string text);
  std::int32_t Load(const char* pathOrUrl, SeedPartClient* client) noexcept;

  RefCount refs_;
  SeedContent content_;
  std::string lastError_;
};

}  // namespace mirvanel
