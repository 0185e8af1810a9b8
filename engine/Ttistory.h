// The account of the blog that is logged in and the local catalogue "main.db"
// that mirrors which files are stored on which account.
//
// One instance lives for the whole run. The login thread, the catalogue
// rebuild and the GUI thread all use it, so every catalogue call is serialised
// on one lock and the account fields on another; neither lock is held while
// talking to the blog. Catalogue failures throw ESqliteError with SQLite's
// message; blog calls report an error text instead.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/PluginInterfaces.h"
#include "common/RefCount.h"
#include "common/WindowMessages.h"
#include "common/httpupload/THTTPSend2.h"
#include "engine/ESqliteError.h"
#include "engine/TAdminLogin.h"
#include "engine/TSqlite.h"
#include "engine/Tcategory.h"
#include "engine/Tfilerec.h"
#include "engine/Tloginrec.h"
#include "engine/TransferClock.h"
#include "engine/Txmlrpc.h"
#include "platform/MessageTarget.h"

namespace mirvanel {

// A consistent copy of the account fields, as a transfer thread takes it when
// it is created.
struct TtistoryAccount {
  std::int32_t loginid = 0;  // catalogue id of the account, 0 = none
  std::string apiurl;
  std::string loginurl;
  std::string userid;
  std::string password;
  std::int32_t splitsize = 0;  // MiB
  std::string blogurl;
  std::string blogid;
  std::string blogname;
};

// Plug-ins see the folder list and the file list through the two list
// interfaces; their Release never frees the object, the main window does.
class Ttistory final : public ICategoryListPlugin_V1, public IFileListPlugin_V1 {
public:
  static constexpr int kBusyTimeoutMs = 1000;
  static constexpr int kSearchLimit = 500;
  static constexpr const char* kNoBlogIdText =
      "BlogID 값이 없습니다.\r\n해당블로그 BlogAPI가 ON되어 있는지 확인해주세요.";

  // Opens (creating when missing) the catalogue: "main.db" in the data folder
  // unless another path is given. Throws ESqliteError.
  explicit Ttistory(const std::string& cataloguePath = {});
  ~Ttistory();
  Ttistory(const Ttistory&) = delete;
  Ttistory& operator=(const Ttistory&) = delete;

  static std::string DefaultCataloguePath();
  const std::string& CataloguePath() const { return cataloguePath_; }

  // --- Account fields ---
  // A new login replaces the fields the user entered; the blog fields and
  // the login id are found again by GetUsersBlogs and FindOrAddLogin.
  void SetLogin(const std::string& apiurl, const std::string& loginurl, const std::string& userid,
                const std::string& password, std::int32_t splitsize);
  TtistoryAccount Account() const;
  std::string ApiUrl() const;
  std::string UserId() const;
  std::string BlogUrl() const;
  std::string BlogId() const;
  std::string BlogName() const;
  std::int32_t LoginId() const;
  std::int32_t SplitSize() const;

  // --- The blog (each call empties error, and sets it when the call failed) ---
  // Finds which blog of the account to use: the only one, the one whose
  // address lies in the API address, or the one the user picks through
  // window (may be null: no one to ask). No pick leaves the blog id and the
  // error empty.
  void GetUsersBlogs(MessageTarget* window, std::string& error);
  // The blog itself (id "0") first, then its categories in the blog's order.
  void LoadCategories(std::string& error);
  // From another thread: the request under way ends at once, failed.
  void AbortRequest();
  // POSTs an XML-RPC request to the API address (two tries) and returns the
  // reply text.
  std::string PostRequest(const std::string& request);
  // The last reply's fault as "(code) text", or the no-reply text.
  std::string FaultText();

  // --- Categories (folders) ---
  std::vector<Tcategory> Categories() const;
  // Empty when unknown; ids are compared ignoring case.
  std::string CategoryNameById(std::string_view id) const;

  // --- Logins ---
  // The current account's catalogue id, adding its row when missing; also
  // becomes the login id field.
  std::int32_t FindOrAddLogin();
  std::int32_t FindLoginId(const std::string& apiurl, const std::string& userid);
  // Appends every kept account in catalogue order.
  void LoadLogins(std::vector<Tloginrec>& list);
  // Updates an account already in the catalogue; does nothing for another.
  void SaveLogin(const Tloginrec& rec);
  // 0 deleted, 1 refused because the account still has file rows.
  int DeleteLogin(std::int32_t id);
  // Id of the current account's storage post ("" when none).
  std::string GetPlaceId();
  void SetPlaceId(const std::string& postid);

  // --- Files ---
  // Adds a row for the account (apiurl, userid); the copy with its new ID is
  // appended to the file list and returned. Nothing when the account is not
  // in the catalogue. Joins a transaction opened by SetTransaction.
  std::optional<Tfilerec> AddFileRow(const std::string& apiurl, const std::string& userid, const Tfilerec& rec);
  // Adds rows for the current account in one transaction (or inside the one
  // already open); progress(total, done) after each row, on this thread and
  // with the catalogue lock held, so it must not call back into this object.
  void AddFileRows(const std::vector<Tfilerec>& recs, const std::function<void(int total, int done)>& progress = {});
  // Removes every row of the current account (inside an open transaction when
  // there is one, so a rebuild replaces the rows at once).
  void DeleteLoginFiles();
  void DeleteFileRow(std::int32_t id);
  void SetFileCategory(std::int32_t id, const std::string& categoryid);
  // After a stored file was renamed on the blog.
  void RenameFileRow(std::int32_t id, const std::string& filename, TDateTime wdate);
  // After a folder was deleted on the blog: its files belong to the root.
  void MoveCategoryFilesToRoot(const std::string& categoryid);

  // Fill the file list with the current account's rows of one folder, or with
  // at most kSearchLimit rows whose names hold every blank-separated word.
  void ListCategoryFiles(const std::string& categoryid);
  void SearchFiles(const std::string& words);
  std::vector<Tfilerec> FileList() const;

  // The rows of the account loginid as they stand now (ID and postid), for a
  // rebuild to say which rows its list of the blog's files replaces.
  struct RowKey {
    std::int32_t ID = 0;
    std::string postid;
  };
  std::vector<RowKey> LoginFileKeys(std::int32_t loginid);
  // The catalogue rebuild: the rows of the account loginid named in seen are
  // replaced by recs in one transaction, under the catalogue lock for the
  // whole of it. A row added since seen was taken (an upload that finished
  // meanwhile) stays, and a rec with its postid is not added twice.
  // progress(total, done) after each row; returning false stops and rolls
  // back. True when the new rows were committed; on false or an exception the
  // old rows are all still there.
  bool ReplaceLoginFiles(std::int32_t loginid, const std::vector<RowKey>& seen, const std::vector<Tfilerec>& recs,
                         const std::function<bool(int total, int done)>& progress = {});

  // on: begin a transaction unless one is open; off: commit unless none is.
  void SetTransaction(bool on);

  // Where catalogue backups go: "backup" beside the catalogue (the data
  // folder's, for the program's own).
  std::string BackupFolder() const;
  // Copies the catalogue into the backup folder (made when missing) as
  // "main_yyyy-mm-dd.db" for today's local date, or "main_yyyy-mm-dd[n].db"
  // with the first free n, through SQLite's online backup under the
  // catalogue lock: the copy holds the last committed state even while a
  // transaction is open. Returns its path; on failure "" with error set and
  // no file left, and the caller must not go on to replace rows.
  std::string BackupCatalogue(std::string& error);

  // --- Blog admin side and post-level operations (GUI thread) ---
  static constexpr const char* kBadIndexPostText = "데이터가 잘못되었습니다.";
  static constexpr const char* kRenameWhileUploadText =
      "업로드가 진행중일 때는 파일이름을 바꿀 수 없습니다. 업로드가 끝난 뒤에 다시 해주세요.";
  static constexpr const char* kRefusedText = "블로그가 요청을 받아들이지 않았습니다.";

  // Waits and the three-minute freshness of the admin login read this clock.
  void SetClock(std::shared_ptr<TransferClock> clock);
  // Logs in to the blog's admin side unless the last accepted login is
  // younger than three minutes; true when it is fresh afterwards.
  bool AdminLogin();
  // One POST of a category form body to the category page; true on 200.
  bool PostCategoryForm(const std::string& body);
  // Folder operations through the category page; true when it answered 200.
  // The caller reloads the categories afterwards.
  bool AddCategory(const std::string& parentId, const std::string& name);
  bool MoveCategory(const std::string& id, const std::string& name, const std::string& direction);
  bool RenameCategory(const std::string& id, const std::string& newName);
  // After the blog took it, the account's files of that folder belong to the root.
  bool DeleteCategory(const std::string& id);
  // GET with two tries; true on 200. text is the body either way.
  bool GetPage(const std::string& address, std::string& text);
  // The page address of a post.
  void GetPostLink(const std::string& postid, std::string& link, std::string& error);
  // The addresses of a stored file's parts, as the transfer jobs find them.
  void GetFileParts(const std::string& postid, std::vector<std::string>& list, std::string& error, bool& fromList);
  // Renames a stored file: its index post's header and title on the blog,
  // then its catalogue row. keepDate leaves the post's date and the row's
  // date as they are; otherwise both become now. Refused while an upload
  // runs, since editing a post could capture that upload's parts.
  void RenameFile(Tfilerec& rec, const std::string& newName, std::string& error, bool keepDate, bool uploadRunning);

  // --- Plug-in boundary (texts UTF-8, cut to fit their record fields) ---
  std::int32_t QueryInterface(const TGUID& iid, void** object) noexcept override;
  std::int32_t AddRef() noexcept override;
  std::int32_t Release() noexcept override;
  std::int32_t GetCategoryCount() noexcept override;
  std::int32_t GetCategory(std::int32_t index, TCategoryRec* category) noexcept override;
  // Only once a blog was found at login; categoryId null = every folder.
  std::int32_t LoadFileList(const char* categoryId) noexcept override;
  std::int32_t GetListFile(std::int32_t index, TListFileRec* record) noexcept override;
  std::int32_t LoadFileParts(std::int32_t index) noexcept override;
  // The address stays valid until the next LoadFileParts.
  std::int32_t GetFilePart(std::int32_t index, std::int32_t part, const char** address) noexcept override;

private:
  void OpenCatalogue();
  // "select <every Tfilerec column> from files where " + where
  static std::string FileSelect(std::string_view where);
  static std::vector<Tfilerec> ReadFileRows(TSqliteStatement& st);
  // requestMutex_ held.
  void PostLocked(const std::string& url, const std::string& request);
  bool AdminLoginLocked();
  bool GetPageLocked(const std::string& address, std::string& text);
  // metaWeblog.getPost into xml_; false (error set) on a fault.
  bool GetPostLocked(const std::string& postid, std::string& error);
  void ForgetAdminLogin();
  class PartSource;
  std::int32_t FindLoginIdLocked(const std::string& apiurl, const std::string& userid);
  void InsertFile(TSqliteStatement& st, std::int32_t loginid, const Tfilerec& rec);

  std::string cataloguePath_;
  RefCount refs_;

  // Catalogue connection and the lists filled from it.
  mutable std::recursive_mutex dbMutex_;
  TSqlite db_;
  std::vector<Tfilerec> files_;
  std::vector<Tfilerec> pluginFiles_;
  std::vector<std::string> pluginParts_;
  std::int32_t pluginPartsOf_ = -1;  // index of the file whose parts are loaded

  // One request to the blog at a time; AbortRequest reaches the socket
  // without this lock.
  std::mutex requestMutex_;
  httpupload::THTTPSend2 http_;
  std::string response_;
  Txmlrpc xml_;
  // The last accepted admin login; a new login forgets it.
  TAdminLogin adminLogin_;
  std::shared_ptr<TransferClock> clock_;

  // Account fields and the category list.
  mutable std::mutex fieldsMutex_;
  std::int32_t loginid_ = 0;
  std::string apiurl_, userid_, password_, loginurl_;
  std::int32_t splitsize_ = 0;
  std::string blogurl_, blogid_, blogname_;
  std::vector<Tcategory> categories_;
};

}  // namespace mirvanel
