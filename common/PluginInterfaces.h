// The contract between the program and its plug-in libraries. Both sides are
// built separately and share only this header, PluginRecords.h and the one
// export RegisterPlugin; docs/plugins.md says the same in prose.
//
// - Every interface is a table of function pointers: QueryInterface, AddRef,
//   Release, then the parent's slots, then its own, in declaration order.
//   Single inheritance, no data members, no virtual destructor (an object is
//   freed by its own Release), every method noexcept: an exception never
//   crosses the boundary, so implementations catch inside every method.
// - Results are 0 for success or "yes" and 1 for failure or "no"; never an
//   HRESULT. Operations that deliver a number (a count, an index, a mode)
//   return it as their result instead. Every path sets the result; getters
//   that only hand out a text return 0.
// - Reference counts are atomic. QueryInterface answers 0 and writes a new
//   reference to *object when it supports the GUID, else 1 and writes null.
// - Texts are UTF-8, NUL-terminated. An input text is only read during the
//   call. An out text (const char**) stays owned by the callee and is valid
//   until the next call on that object that changes it, or its release.
// - Records and text buffers are the caller's; the callee fills them.
#pragma once

#include <cstdint>

#include "common/Guid.h"
#include "common/PluginRecords.h"

namespace mirvanel {

class IUnknown {
public:
  static constexpr TGUID IID = MakeGuid("{00000000-0000-0000-C000-000000000046}");
  virtual std::int32_t QueryInterface(const TGUID& iid, void** object) noexcept = 0;
  virtual std::int32_t AddRef() noexcept = 0;
  virtual std::int32_t Release() noexcept = 0;

protected:
  ~IUnknown() = default;
};

// Implemented by every plug-in.
class IBasePlugin : public IUnknown {
public:
  static constexpr TGUID IID = MakeGuid("{3384FDF4-D83D-42F2-9F89-3E8DE5F0EE53}");
  virtual std::int32_t GetAuthor(const char** text) noexcept = 0;
  virtual std::int32_t GetCompany(const char** text) noexcept = 0;
  virtual std::int32_t GetDescription(const char** text) noexcept = 0;  // one line
  // The library's own file version, "a.b.c.d".
  virtual std::int32_t GetFileVersion(const char** text) noexcept = 0;
  // The key name: names the plug-in's settings section, owns its menu
  // commands and identifies it in the preview choice.
  virtual std::int32_t GetName(const char** text) noexcept = 0;
  virtual std::int32_t GetTitle(const char** text) noexcept = 0;  // for display
  virtual const TPluginIcon* GetIcon() noexcept = 0;               // owned by the plug-in; may be null
  // The lowest host file version the plug-in needs, "a.b.c.d".
  virtual std::int32_t GetRequiredVersion(const char** text) noexcept = 0;
  // The host's application window; the plug-in parents its windows to it.
  virtual std::int32_t SetApplicationHandle(QWidget* window) noexcept = 0;
  // An IPluginHost_V1 passed as IUnknown, kept for the plug-in's whole life.
  virtual std::int32_t SetHost(IUnknown* host) noexcept = 0;

protected:
  ~IBasePlugin() = default;
};

// Menu kinds of IMenuPlugin_V1::InitMenu.
inline constexpr std::uint8_t kMenuKindFileList = 0;
inline constexpr std::uint8_t kMenuKindPlugin = 1;

class IMenuPlugin_V1 : public IBasePlugin {
public:
  static constexpr TGUID IID = MakeGuid("{79874558-428B-4387-9145-CB9F4C266683}");
  // The plug-in allocates its TPluginCommand records for this menu and
  // registers each with IPluginHost_V1::AddMenuCommand(parentMenu, record).
  virtual std::int32_t InitMenu(QMenu* parentMenu, std::uint8_t menuKind) noexcept = 0;
  // The menu is about to open: update caption, enabled and checked.
  virtual std::int32_t UpdateMenu(QMenu* parentMenu) noexcept = 0;
  virtual std::int32_t ExecuteCommand(std::int32_t commandNo) noexcept = 0;

protected:
  ~IMenuPlugin_V1() = default;
};

class IPreviewPlugin_V1 : public IBasePlugin {
public:
  static constexpr TGUID IID = MakeGuid("{2CAA525B-85EE-489B-860D-8A0F6835C3B7}");
  // Value: 0 = the host docks the plug-in's window into its preview pane,
  // 1 = the plug-in shows its own top-level window.
  virtual std::int32_t GetPreviewMode() noexcept = 0;
  virtual std::int32_t GetPreviewKind() noexcept = 0;  // value: 1 = pictures, 2 = music
  // null = hide and detach; else become a borderless child of parent and show.
  virtual std::int32_t SetParentWindow(QWidget* parent) noexcept = 0;
  virtual std::int32_t SetBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) noexcept = 0;
  // url: where the stored file can be read (the local seed server).
  virtual std::int32_t Preview(const char* fileName, const char* url) noexcept = 0;
  virtual std::int32_t CanPreview(const char* fileName) noexcept = 0;  // 0 = can show it

protected:
  ~IPreviewPlugin_V1() = default;
};

// Called by the transfer threads, on their own threads, for every block.
class ITransferPlugin_V1 : public IBasePlugin {
public:
  static constexpr TGUID IID = MakeGuid("{B035296C-B997-4A5C-9869-A348B7E7A023}");
  // *skip is 0 on entry; setting it to 1 exempts this block from the rate
  // limit. The result is ignored.
  virtual std::int32_t OnUploadData(std::uint8_t** buffer, std::int32_t count, std::uint8_t* skip) noexcept = 0;
  virtual std::int32_t OnDownloadData(std::uint8_t** buffer, std::int32_t count, std::uint8_t* skip) noexcept = 0;

protected:
  ~ITransferPlugin_V1() = default;
};

// Implemented by the host's main window; services are asked for by calling
// its QueryInterface with the service's GUID.
class IPluginHost_V1 : public IUnknown {
public:
  static constexpr TGUID IID = MakeGuid("{0694B950-063E-4F6F-BD4A-DD092E34C0F4}");
  virtual std::int32_t GetFileCount() noexcept = 0;  // value
  virtual std::int32_t GetSelCount() noexcept = 0;   // value
  virtual std::int32_t GetListFile(std::int32_t index, TListFileRec* record) noexcept = 0;
  virtual std::int32_t IsFileSelected(std::int32_t index) noexcept = 0;  // 0 = selected
  virtual std::int32_t SelectAndPreview(const char* pluginName, std::int32_t index) noexcept = 0;
  virtual std::int32_t PreviewNext(const char* pluginName) noexcept = 0;
  virtual std::int32_t GetCurrentIndex() noexcept = 0;  // value
  virtual std::uint8_t GetViewMode() noexcept = 0;      // value: 1 = an opened seed is shown
  virtual std::int32_t GetApiUrl(const char** url) noexcept = 0;
  virtual std::int32_t GetSelectedCategory(TCategoryRec* record) noexcept = 0;
  virtual std::int32_t GetSeedFile(std::int32_t index, TSeedFileRec* record) noexcept = 0;
  virtual std::int32_t GetSeedFilePart(std::int32_t index, std::int32_t part, const char** address) noexcept = 0;
  virtual std::int32_t ReadInteger(const char* section, const char* key, std::int32_t defaultValue) noexcept = 0;  // value
  virtual std::int32_t WriteInteger(const char* section, const char* key, std::int32_t value) noexcept = 0;
  // buffer holds kReadStringBufferSize bytes.
  virtual std::int32_t ReadString(const char* section, const char* key, char* buffer, const char* defaultValue) noexcept = 0;
  virtual std::int32_t WriteString(const char* section, const char* key, const char* value) noexcept = 0;
  virtual std::int32_t AddMenuCommand(QMenu* parentMenu, TPluginCommand* command) noexcept = 0;
  virtual std::int32_t RemoveMenuCommand(QMenu* menu) noexcept = 0;
  virtual std::int32_t ShowPreviewPlugin(const char* pluginName, std::uint8_t show) noexcept = 0;
  virtual std::int32_t GetHostVersion(const char** version) noexcept = 0;  // held for the host's life
  virtual std::int32_t OpenBlogPost(const char* postId) noexcept = 0;
  virtual std::int32_t GetSplitSize() noexcept = 0;  // value: the upload part size in bytes

protected:
  ~IPluginHost_V1() = default;
};

// A seed reader; a new object per request.
class ISeedReadPlugin_V1 : public IUnknown {
public:
  static constexpr TGUID IID = MakeGuid("{62EBC7B4-6663-471F-A0FB-EB09B64A3F63}");
  // A local path, or an address beginning "http".
  virtual std::int32_t LoadSeed(const char* pathOrUrl) noexcept = 0;
  virtual std::int32_t GetSeedInfo(const char** title, const char** description) noexcept = 0;
  virtual std::int32_t GetLastErrorText(const char** text) noexcept = 0;
  virtual std::int32_t GetFileCount() noexcept = 0;  // value
  virtual std::int32_t GetSeedFile(std::int32_t index, TSeedFileRec* record) noexcept = 0;
  virtual std::int32_t GetSeedFilePart(std::int32_t index, std::int32_t part, const char** address) noexcept = 0;

protected:
  ~ISeedReadPlugin_V1() = default;
};

// Balloon icons of IballoonPlugin_V1.
inline constexpr std::uint8_t kBalloonNone = 0;
inline constexpr std::uint8_t kBalloonInformation = 1;
inline constexpr std::uint8_t kBalloonWarning = 2;
inline constexpr std::uint8_t kBalloonError = 3;

// The one shared balloon service.
class IballoonPlugin_V1 : public IUnknown {
public:
  static constexpr TGUID IID = MakeGuid("{D41AE368-B4C9-4C84-BF46-4783F5BD59F7}");
  virtual std::int32_t ShowAtControl(const char* text, QWidget* control, std::uint8_t icon) noexcept = 0;
  virtual std::int32_t ShowAtPoint(const char* text, std::int32_t x, std::int32_t y, std::uint8_t icon) noexcept = 0;
  virtual std::int32_t IsShowing() noexcept = 0;  // 0 = a balloon is showing
  virtual std::int32_t SetTimeout(std::int32_t milliseconds) noexcept = 0;
  virtual std::int32_t SetTitle(const char* title) noexcept = 0;
  virtual std::int32_t ShowTrayBalloon(const char* title, const char* text, std::uint8_t icon, std::int32_t timeoutMs) noexcept = 0;
  virtual std::int32_t HideTrayBalloon() noexcept = 0;

protected:
  ~IballoonPlugin_V1() = default;
};

// Progress of NewMediaObject: setting *cancel to 1 stops the upload. context
// is the value the caller passed with the callback.
using TMediaProgressProc = void (*)(void* context, std::int64_t total, std::int64_t sent, std::uint8_t* cancel) noexcept;

// The blog's API for one logged-in account; a new object per request.
class IBlogAPIPlugin_V1 : public IUnknown {
public:
  static constexpr TGUID IID = MakeGuid("{11829A22-ADC4-417A-806E-A070890B9CA8}");
  virtual std::int32_t GetFaultCode(const char** text) noexcept = 0;    // of the last call
  virtual std::int32_t GetFaultString(const char** text) noexcept = 0;  // of the last call
  virtual std::int32_t NewPost(TPostRec* post) noexcept = 0;            // writes postid back
  virtual std::int32_t SetPostCategories(const char* postId, const TCategoryRec* category) noexcept = 0;
  virtual std::int32_t GetPost(const char* postId, TPostRec* post) noexcept = 0;
  virtual std::int32_t DeletePost(const char* postId) noexcept = 0;
  virtual std::int32_t EditPost(const TPostRec* post) noexcept = 0;  // post->postid names the post
  // url receives the stored file's address, cut to urlCapacity bytes with the
  // terminator. progress may be null.
  virtual std::int32_t NewMediaObject(const char* name, const char* fileName, char* url, std::int32_t urlCapacity,
                                      TMediaProgressProc progress, void* progressContext) noexcept = 0;
  virtual std::int32_t GetRecentPosts(std::int32_t count) noexcept = 0;
  virtual std::int32_t GetRecentPostCount() noexcept = 0;  // value
  virtual std::int32_t GetRecentPost(std::int32_t index, TPostRec* post) noexcept = 0;
  virtual std::int32_t GetCategoryList() noexcept = 0;
  virtual std::int32_t GetCategoryCount() noexcept = 0;  // value
  virtual std::int32_t GetCategory(std::int32_t index, TCategoryRec* category) noexcept = 0;

protected:
  ~IBlogAPIPlugin_V1() = default;
};

// An XML scanner; a new object per request.
class IXMLParsePlugin_V1 : public IUnknown {
public:
  static constexpr TGUID IID = MakeGuid("{940B956A-B607-4405-84EF-FFCEFEE0FD47}");
  virtual std::int32_t LoadFromFile(const char* fileName) noexcept = 0;
  virtual std::int32_t LoadFromString(const char* xml) noexcept = 0;
  virtual std::int32_t SetEncoding(std::uint8_t flag) noexcept = 0;
  virtual std::int32_t Scan() noexcept = 0;            // 0 = a further part was read, 1 = end
  virtual std::int32_t GetCurPartType() noexcept = 0;  // value
  virtual std::int32_t GetCurName(const char** text) noexcept = 0;
  virtual std::int32_t GetCurContent(const char** text) noexcept = 0;

protected:
  ~IXMLParsePlugin_V1() = default;
};

// The catalogue's categories.
class ICategoryListPlugin_V1 : public IUnknown {
public:
  static constexpr TGUID IID = MakeGuid("{263CCC8C-E6DB-4B1A-BCD4-FAC0957B87BE}");
  virtual std::int32_t GetCategoryCount() noexcept = 0;  // value
  virtual std::int32_t GetCategory(std::int32_t index, TCategoryRec* category) noexcept = 0;

protected:
  ~ICategoryListPlugin_V1() = default;
};

// The catalogue's files.
class IFileListPlugin_V1 : public IUnknown {
public:
  static constexpr TGUID IID = MakeGuid("{A75FD804-0CAE-4B22-9299-AEA898839D8D}");
  // categoryId null = every folder. Value: the number of files.
  virtual std::int32_t LoadFileList(const char* categoryId) noexcept = 0;
  virtual std::int32_t GetListFile(std::int32_t index, TListFileRec* record) noexcept = 0;
  virtual std::int32_t LoadFileParts(std::int32_t index) noexcept = 0;  // value: number of part addresses
  virtual std::int32_t GetFilePart(std::int32_t index, std::int32_t part, const char** address) noexcept = 0;

protected:
  ~IFileListPlugin_V1() = default;
};

// The storage place; used inside the host only, never handed out.
class IPlaceStore_V1 : public IUnknown {
public:
  static constexpr TGUID IID = MakeGuid("{43203AE7-D68C-4260-B98C-F2141E34BA13}");
  virtual std::int32_t GetPlaceId(const char** text) noexcept = 0;
  virtual std::int32_t SetPlaceId(const char* postId) noexcept = 0;
  virtual std::int32_t CreatePlace() noexcept = 0;
  virtual std::int32_t SavePlace() noexcept = 0;
  virtual std::int32_t LoadPlace() noexcept = 0;
  virtual std::int32_t DeletePlace() noexcept = 0;
  virtual std::int32_t GetFaultCode(const char** text) noexcept = 0;
  virtual std::int32_t GetFaultString(const char** text) noexcept = 0;

protected:
  ~IPlaceStore_V1() = default;
};

// The one export of a plug-in library. It writes one reference to a new
// plug-in object into *plugin (an IBasePlugin or an interface derived from
// it); the host adopts that reference without adding one, so the plug-in's
// last Release frees it. It lets no exception out; on any failure it leaves
// *plugin null, which the host treats as a failed load. (The host still
// guards the call: a library in the folder need not be one of ours.)
inline constexpr const char* kRegisterPluginName = "RegisterPlugin";
using TRegisterPluginProc = void (*)(IBasePlugin** plugin);

// Marks RegisterPlugin in a plug-in's source: everything else is hidden.
#define MIRVANEL_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))

}  // namespace mirvanel
