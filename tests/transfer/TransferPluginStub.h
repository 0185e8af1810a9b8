// The plug-in side of a transfer hook for tests: reference counting, the
// interface query and the texts, named name; a test adds the two hooks.
// Without offersHook it answers only as a plain plug-in.
#pragma once

#include <string>
#include <utility>

#include "common/PluginInterfaces.h"
#include "common/RefCount.h"

namespace mirvanel::test {

// Answers QueryInterface for the base interfaces always, and for the transfer interface only when
// offersHook is set; each successful answer adds a reference for the caller. Release deletes the
// object when the count reaches zero, so instances must live on the heap. Every text query returns
// the name given at construction.
class TransferPluginStub : public ITransferPlugin_V1 {
public:
  explicit TransferPluginStub(std::string name, bool offersHook = true)
      : name_(std::move(name)), offersHook_(offersHook) {}
  virtual ~TransferPluginStub() = default;

  // Returns 0 and the object on a match, or 1 and null otherwise; the AddRef on success is the
  // reference the caller must later Release.
  std::int32_t QueryInterface(const TGUID& iid, void** object) noexcept override {
    if (iid == IUnknown::IID || iid == IBasePlugin::IID || (offersHook_ && iid == ITransferPlugin_V1::IID)) {
      AddRef();
      *object = this;
      return 0;
    }
    *object = nullptr;
    return 1;
  }
  std::int32_t AddRef() noexcept override { return refs_.add(); }
  // Deleting at zero ends the object's life inside the call, so nothing may touch it after the
  // last Release.
  std::int32_t Release() noexcept override {
    const auto n = refs_.drop();
    if (n == 0) delete this;
    return n;
  }
  std::int32_t GetAuthor(const char** t) noexcept override { return Text(t); }
  std::int32_t GetCompany(const char** t) noexcept override { return Text(t); }
  std::int32_t GetDescription(const char** t) noexcept override { return Text(t); }
  std::int32_t GetFileVersion(const char** t) noexcept override { return Text(t); }
  std::int32_t GetName(const char** t) noexcept override { return Text(t); }
  std::int32_t GetTitle(const char** t) noexcept override { return Text(t); }
  const TPluginIcon* GetIcon() noexcept override { return nullptr; }
  std::int32_t GetRequiredVersion(const char** t) noexcept override { return Text(t); }
  std::int32_t SetApplicationHandle(QWidget*) noexcept override { return 0; }
  std::int32_t SetHost(IUnknown*) noexcept override { return 0; }

protected:
  // Lets subclasses tag what they record with the name given at construction.
  const std::string& Name() const { return name_; }

private:
  // Points the caller at name_'s buffer, which stays valid only while this object lives and the
  // name is unchanged.
  std::int32_t Text(const char** t) noexcept {
    *t = name_.c_str();
    return 0;
  }
  std::string name_;
  bool offersHook_;
  RefCount refs_;
};

}  // namespace mirvanel::test
