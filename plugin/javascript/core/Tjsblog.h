// The blog object a script's init function receives: posts written, read,
// edited and deleted, categories set and listed and files uploaded through
// the host's blog service. Its methods give the script nothing back; each
// leaves its outcome in result, lastfaultcode and lastfaultstring.
//
// Made on the main thread with the job (the blog service is asked for then),
// used by the job thread; Stop comes from the main thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/ComPtr.h"
#include "common/PluginInterfaces.h"
#include "common/httpupload/THTTPSend2.h"
#include "plugin/javascript/core/TAbortList.h"
#include "plugin/javascript/core/TPublishedClass.h"

namespace mirvanel {

inline constexpr const char* kNoResultText = "결과값이 없습니다.";
inline constexpr const char* kUnsupportedSourceText = "지원되지 않는 파일위치";

class Tjsblog : public TPublishedObject {
public:
  static constexpr std::int32_t kDefaultBufferSize = 100000;
  static constexpr std::int32_t kDescriptionAtCreation = 1000;
  // A description read is never cut: its buffer doubles up to this size.
  static constexpr std::int64_t kMaxDescription = 64 * 1024 * 1024;
  static constexpr std::int32_t kUrlCapacity = 1024;
  static constexpr int kFetchTries = 2;

  // Runs a call on the window's thread and returns when it has run (or
  // was refused because the window is gone).
  using MainThreadCall = std::function<void(const std::function<void()>&)>;

  Tjsblog();
  static const TPublishedClass& Class();
  const TPublishedClass& publishedClass() const override { return Class(); }

  // Main thread, before the run: the host (not counted; it outlives the
  // plug-in), from which the blog service is asked for at once.
  void SetHost(IPluginHost_V1* host);
  void SetMainThreadCall(MainThreadCall call) { mainThreadCall_ = std::move(call); }
  IPluginHost_V1* Host() const { return host_; }
  // Job thread: runs call where the host may be asked (the window's thread).
  void RunOnMainThread(const std::function<void()>& call) const;
  // The manager's temporary folder, where fetched pictures wait for upload.
  void SetTempFolder(std::string folder) { tempFolder_ = std::move(folder); }

  // Written by the main thread's Stop, read by the job thread; stopping also
  // runs the abort actions, so a waiting transfer ends at once.
  bool stopped() const { return stopped_.load(); }
  void setStopped(bool value);
  TAbortList& aborts() { return aborts_; }

  // The published surface.
  void setpostvalue(const std::string& name, const std::string& value);
  void getpostvalue(const std::string& name);
  void clearpostvalue();
  void newpost(bool rewriteImages);
  void setpostcategories(const std::string& postId, const std::string& name, const std::string& id);
  void getpost(const std::string& postId);
  void deletepost(const std::string& postId);
  void editpost();
  void newmediaobject(const std::string& name, const std::string& source);
  void getcategorytvalue(const std::string& name);
  void getcategorylist();
  void getcategorylistitem(std::int32_t index);
  void getrecentposts(std::int32_t count);
  void getrecentpostsitem(std::int32_t index);

  std::int32_t categorylistcount() const;
  std::int32_t recentpostscount() const;
  bool logined() const;
  const std::string& result() const { return result_; }
  const std::string& lastfaultcode() const { return lastfaultcode_; }
  const std::string& lastfaultstring() const { return lastfaultstring_; }
  std::int32_t buffersize() const { return buffersize_; }
  void setbuffersize(std::int32_t size) { buffersize_ = size < 0 ? kDefaultBufferSize : size; }

  // The description as the post record holds it.
  std::string Description() const { return description_.data(); }

private:
  // Sets the fault texts from a blog-service result (0 = success).
  void Outcome(std::int32_t rc);
  void NoService();
  void SetDescription(const std::string& text);
  void NewDescriptionBuffer(std::int64_t size);
  // Reads into the description buffer, doubling it while a read fills it.
  template <class Read>
  std::int32_t ReadPost(Read read);
  // Uploads a file; the stored address, "" on failure (fault texts set).
  std::string Upload(const std::string& name, const std::string& path);
  // Fetches an address into a new file of the temporary folder named after
  // baseName; the file's path, "" when nothing came (no file left behind).
  std::string Fetch(const std::string& url, const std::string& baseName);
  std::string RewriteImages(const std::string& description, bool& stoppedHere);

  IPluginHost_V1* host_ = nullptr;
  ComPtr<IBlogAPIPlugin_V1> api_;
  MainThreadCall mainThreadCall_;
  std::string tempFolder_;
  TPostRec post_{};
  TCategoryRec category_{};
  std::vector<char> description_;
  std::string result_, lastfaultcode_, lastfaultstring_;
  std::int32_t buffersize_ = kDefaultBufferSize;
  std::atomic<bool> stopped_{false};
  TAbortList aborts_;
  httpupload::THTTPSend2 http_;
};

}  // namespace mirvanel
