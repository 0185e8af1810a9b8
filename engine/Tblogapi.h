// The blog interface handed to plug-ins (IBlogAPIPlugin_V1): a new object per
// request, holding a copy of the logged-in account, so a plug-in talks to the
// user's blog without ever seeing the account. Used by one caller at a time.
#pragma once

#include <string>
#include <vector>

#include "common/PluginInterfaces.h"
#include "common/RefCount.h"
#include "engine/Tintf_base.h"

namespace mirvanel {

inline constexpr const char* kNoPostIdText = "postid 값을 찾을수 없습니다.";
inline constexpr const char* kNoMediaUrlText = "결과 주소가 없습니다. 업로드가 정상적으로 되지 않았습니다.";
inline constexpr const char* kUnreadableFileText = "파일을 읽을수 없습니다.";

class Tblogapi final : public IBlogAPIPlugin_V1, public Tintf_base {
public:
  // A new object with one reference, for the caller to adopt.
  static Tblogapi* Create(TtransAccount account) { return new Tblogapi(std::move(account)); }

  std::int32_t QueryInterface(const TGUID& iid, void** object) noexcept override;
  std::int32_t AddRef() noexcept override { return refs_.add(); }
  std::int32_t Release() noexcept override;

  std::int32_t GetFaultCode(const char** text) noexcept override;
  std::int32_t GetFaultString(const char** text) noexcept override;
  std::int32_t NewPost(TPostRec* post) noexcept override;
  std::int32_t SetPostCategories(const char* postId, const TCategoryRec* category) noexcept override;
  std::int32_t GetPost(const char* postId, TPostRec* post) noexcept override;
  std::int32_t DeletePost(const char* postId) noexcept override;
  std::int32_t EditPost(const TPostRec* post) noexcept override;
  std::int32_t NewMediaObject(const char* name, const char* fileName, char* url, std::int32_t urlCapacity,
                              TMediaProgressProc progress, void* progressContext) noexcept override;
  std::int32_t GetRecentPosts(std::int32_t count) noexcept override;
  std::int32_t GetRecentPostCount() noexcept override;
  std::int32_t GetRecentPost(std::int32_t index, TPostRec* post) noexcept override;
  std::int32_t GetCategoryList() noexcept override;
  std::int32_t GetCategoryCount() noexcept override;
  std::int32_t GetCategory(std::int32_t index, TCategoryRec* category) noexcept override;

private:
  using Members = std::vector<std::pair<std::string, std::string>>;

  explicit Tblogapi(TtransAccount account) : Tintf_base(std::move(account)) {}
  ~Tblogapi() override = default;

  // The struct of newPost and editPost, added to the request being built.
  void AddPostStruct(const TPostRec& post);
  std::int32_t Fail(const char* text);
  std::vector<Members> KeepGroups() const;

  RefCount refs_;
  std::vector<Members> recentPosts_;
  std::vector<Members> categories_;
};

}  // namespace mirvanel
