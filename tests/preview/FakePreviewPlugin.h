// A preview plug-in made in the test program: its answers are set by the
// test and every call that changes something is logged, so a test sees what
// the host did to it.
#pragma once

#include <string>
#include <vector>

#include <QWidget>

#include "common/ComPtr.h"
#include "common/PluginInterfaces.h"
#include "common/RefCount.h"

namespace mirvanel::test {

// The private constructor and destructor mean that only Make creates it and only Release deletes
// it, through refs_.
class FakePreviewPlugin final : public IPreviewPlugin_V1 {
public:
  // Give hands out c_str() of these strings, so a pointer from a getter holds only until that
  // string is changed.
  std::string name, title, description, version;
  int mode = 0;       // 0 docked, 1 own window
  int kind = 2;       // GetPreviewKind
  bool takes = true;  // CanPreview answers 0
  // With an empty suffix every name matches, so all files are taken whenever takes is true.
  std::string only;   // when set: only names ending in it are taken
  const TPluginIcon* icon = nullptr;
  std::vector<std::string> log;  // "parent frame", "parent null", "bounds l,t,w,h", "preview name url"
  QWidget* parent = nullptr;

  // The title stays empty unless it is given.
  static ComPtr<FakePreviewPlugin> Make(std::string name, std::string title = "") {
    auto p = ComPtr<FakePreviewPlugin>::Adopt(new FakePreviewPlugin);
    p->name = std::move(name);
    p->title = std::move(title);
    return p;
  }
  ComPtr<IBasePlugin> AsBase() { return ComPtr<IBasePlugin>::Share(this); }

  // Returns 0 on success and 1 otherwise. All three interface IDs give the same pointer plus one
  // reference that the caller must release. A null out-pointer is refused untouched, and an
  // unknown ID sets it to null.
  std::int32_t QueryInterface(const TGUID& iid, void** object) noexcept override {
    if (!object) return 1;
    if (iid == IUnknown::IID || iid == IBasePlugin::IID || iid == IPreviewPlugin_V1::IID) {
      *object = static_cast<IPreviewPlugin_V1*>(this);
      AddRef();
      return 0;
    }
    *object = nullptr;
    return 1;
  }
  std::int32_t AddRef() noexcept override { return refs_.add(); }
  // When the count after the drop is 0, the object is already deleted, so nothing may touch it
  // after that return.
  std::int32_t Release() noexcept override {
    const std::int32_t n = refs_.drop();
    if (n == 0) delete this;
    return n;
  }
  std::int32_t GetAuthor(const char** t) noexcept override { return Give(t, ""); }
  std::int32_t GetCompany(const char** t) noexcept override { return Give(t, ""); }
  std::int32_t GetDescription(const char** t) noexcept override { return Give(t, description); }
  std::int32_t GetFileVersion(const char** t) noexcept override { return Give(t, version); }
  std::int32_t GetName(const char** t) noexcept override { return Give(t, name); }
  std::int32_t GetTitle(const char** t) noexcept override { return Give(t, title); }
  const TPluginIcon* GetIcon() noexcept override { return icon; }
  std::int32_t GetRequiredVersion(const char** t) noexcept override { return Give(t, "1.0.0.0"); }
  std::int32_t SetApplicationHandle(QWidget*) noexcept override { return 0; }
  std::int32_t SetHost(IUnknown*) noexcept override { return 0; }
  std::int32_t GetPreviewMode() noexcept override { return mode; }
  std::int32_t GetPreviewKind() noexcept override { return kind; }
  // Stored before logging; a null parent is the host detaching the plug-in.
  std::int32_t SetParentWindow(QWidget* p) noexcept override {
    parent = p;
    log.push_back(p ? "parent " + p->objectName().toStdString() : "parent null");
    return 0;
  }
  std::int32_t SetBounds(std::int32_t l, std::int32_t t, std::int32_t w, std::int32_t h) noexcept override {
    log.push_back("bounds " + std::to_string(l) + "," + std::to_string(t) + "," + std::to_string(w) + "," +
                  std::to_string(h));
    return 0;
  }
  std::int32_t Preview(const char* fileName, const char* url) noexcept override {
    log.push_back(std::string("preview ") + fileName + " " + url);
    return 0;
  }
  // A null file name counts as the empty name.
  std::int32_t CanPreview(const char* fileName) noexcept override {
    const std::string n = fileName ? fileName : "";
    // The size test comes first so that n.size() - only.size() cannot wrap. Example: "a.mp3" with
    // ".mp3" compares 4 characters from index 1 and matches.
    const bool ends = n.size() >= only.size() && n.compare(n.size() - only.size(), only.size(), only) == 0;
    // 0 means the file is taken and 1 means it is refused; the `&&` binds before `?:`.
    return takes && ends ? 0 : 1;
  }

private:
  FakePreviewPlugin() = default;
  ~FakePreviewPlugin() = default;
  // A null out-pointer gets nothing written, but the call still reports 0.
  std::int32_t Give(const char** t, const std::string& text) {
    if (t) *t = text.c_str();
    return 0;
  }
  RefCount refs_;
};

}  // namespace mirvanel::test
