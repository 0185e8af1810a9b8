// Rebuilds the catalogue rows of the logged-in account from what the blog
// really holds: every post is fetched (through metaWeblog.getRecentPosts, or
// as the blog host's export file after the admin login), the index posts
// become catalogue records, and the account's rows are replaced by them.
//
// The job works on copies of the account, its folder list and its catalogue
// id taken when it is made, and stores the rows itself, on its own thread,
// in one transaction under the catalogue's lock: either every old row is
// replaced or none is. A failed or cancelled rebuild leaves the catalogue as
// it was. Message 2029 (wParam the job, lParam 0) reports the end unless the
// job was cancelled; the record's error flag and text tell how it went.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Tcategory.h"
#include "engine/Tfilerec.h"
#include "engine/Ttistory.h"
#include "engine/Ttransbase.h"

namespace mirvanel {

struct TBlogExportPost;


class Tsyncpost final : public Ttransbase {
public:
  enum class Way { RecentPosts, Export };

  static constexpr int kRecentPostCount = 20000;
  static constexpr const char* kReadingPostsText = "블로그의 모든 포스트를 확인하고 있습니다...";
  static constexpr const char* kReadingExportText = "블로그에서 직접 모든 포스트의 백업파일을 받고 있습니다...";
  static constexpr const char* kAnalysingText = "포스트를 분석중입니다...";
  static constexpr const char* kNothingFoundText = "0개를 찾았습니다. 파일항목이 없습니다.";
  static constexpr const char* kTryExportText =
      "BlogAPI 방법으로 목록가져오기가 에러가 생긴다면 태터툴즈 백업파일 분석 방법을 이용해 보세요.";
  static constexpr const char* kMaybeCutText =
      "블로그가 20000개의 포스트를 돌려주었습니다. 포스트가 더 있다면 목록이 잘렸을 수 있으니 백업파일 분석 방법을 "
      "이용해 보세요.";
  static constexpr const char* kExportFailedText = "백업파일을 받지 못했습니다.";
  static constexpr const char* kExportUnreadableText = "백업파일을 읽을 수 없습니다.";

  // Copies the account, its folder list and its catalogue id from account,
  // which must outlive the job (the rows are stored into it).
  Tsyncpost(Ttistory& account, Way way, std::string exportTemplate, std::string postidTemplate);
  ~Tsyncpost() override;

  // The records found, in the blog's order; complete once the job finished.
  const std::vector<Tfilerec>& Results() const noexcept { return results_; }

  // --- The rules, open for tests ---
  // "" gives "0" (the blog itself); otherwise the id of the first folder after
  // the first entry whose name equals name ignoring case; "" when none does.
  static std::string CategoryIdByName(const std::vector<Tcategory>& categories, std::string_view name);
  // Every "{vname}" (ignoring case) becomes the API address's host in lower
  // case, every "{pass}" the URL-encoded password.
  static std::string ExportAddress(std::string_view exportTemplate, std::string_view apiurl,
                                   std::string_view password);
  // Every "{blogid}" (ignoring case) becomes the blog id, every "{id}" the post's id.
  static std::string ExportPostId(std::string_view postidTemplate, std::string_view blogid, std::string_view id);

protected:
  void Execute() override;

private:
  // Each returns false with the record's error set, or when cancelled.
  bool SyncByRecentPosts();
  bool SyncByTistoryExport();
  // One request whose body goes into the work file; true when it answered
  // 200 and the body arrived whole.
  // Notes the account's rows before the blog is asked; false (error set)
  // when the catalogue cannot be read.
  bool TakeSeenRows();
  bool Receive(const std::string& method, const std::string& address, const std::string& body);
  // Header, category and keep rule; true when the post is a stored file.
  // Counts posts of folders the account does not know (kept in the top folder).
  bool MakeRecord(std::string_view description, bool everyMarker, std::string_view category, Tfilerec& rec);
  void ReportUnknownFolders();
  void Fail(const std::string& text);
  bool Store();

  Ttistory& account_;
  const Way way_;
  const std::string exportTemplate_;
  const std::string postidTemplate_;
  std::int32_t loginid_ = 0;
  std::string blogid_;
  std::vector<Tcategory> categories_;

  // Worker thread only.
  // The account's rows when the list was asked for: only these are replaced.
  std::vector<Ttistory::RowKey> seen_;
  std::string workFile_;
  std::int64_t received_ = 0;
  std::vector<Tfilerec> results_;
  int unknownFolders_ = 0;
};

}  // namespace mirvanel
