// The catalogue as plug-ins see it: the folder list and the file list. Plug-in
// calls arrive on the GUI thread; the locks still apply, the rebuild may run.
#include "common/RecordText.h"
#include "engine/Ttistory.h"

namespace mirvanel {

std::int32_t Ttistory::QueryInterface(const TGUID& iid, void** object) noexcept {
  if (!object) return 1;
  if (iid == ICategoryListPlugin_V1::IID || iid == IUnknown::IID) {
    *object = static_cast<ICategoryListPlugin_V1*>(this);
  } else if (iid == IFileListPlugin_V1::IID) {
    *object = static_cast<IFileListPlugin_V1*>(this);
  } else {
    *object = nullptr;
    return 1;
  }
  refs_.add();
  return 0;
}

std::int32_t Ttistory::AddRef() noexcept { return refs_.add(); }

// The main window owns the object for the whole run; plug-ins only borrow it.
std::int32_t Ttistory::Release() noexcept { return refs_.drop(); }

std::int32_t Ttistory::GetCategoryCount() noexcept {
  std::lock_guard lock(fieldsMutex_);
  return static_cast<std::int32_t>(categories_.size());
}

std::int32_t Ttistory::GetCategory(std::int32_t index, TCategoryRec* category) noexcept {
  std::lock_guard lock(fieldsMutex_);
  if (!category || index < 0 || static_cast<size_t>(index) >= categories_.size()) return 1;
  const Tcategory& c = categories_[static_cast<size_t>(index)];
  SetRecordText(category->name, c.name);
  SetRecordText(category->id, c.id);
  return 0;
}

std::int32_t Ttistory::LoadFileList(const char* categoryId) noexcept {
  try {
    TtistoryAccount a = Account();
    std::lock_guard lock(dbMutex_);
    pluginFiles_.clear();
    pluginParts_.clear();
    pluginPartsOf_ = -1;
    if (a.blogid.empty()) return 0;
    TSqliteStatement st =
        db_.Prepare(FileSelect(categoryId ? "login_id=? and categoryid=? order by ID" : "login_id=? order by ID"));
    st.Bind(1, a.loginid);
    if (categoryId) st.Bind(2, std::string_view(categoryId));
    pluginFiles_ = ReadFileRows(st);
    return static_cast<std::int32_t>(pluginFiles_.size());
  } catch (...) {
    // Nothing may cross the boundary; a failed read lists no files.
    std::lock_guard lock(dbMutex_);
    pluginFiles_.clear();
    return 0;
  }
}

std::int32_t Ttistory::GetListFile(std::int32_t index, TListFileRec* record) noexcept {
  try {
    Tfilerec r;
    {
      std::lock_guard lock(dbMutex_);
      if (!record || index < 0 || static_cast<size_t>(index) >= pluginFiles_.size()) return 1;
      r = pluginFiles_[static_cast<size_t>(index)];
    }
    std::string folder = CategoryNameById(r.categoryid);
    record->ID = r.ID;
    SetRecordText(record->filename, r.filename, kListFileNameMax);
    record->size = r.size;
    record->wdate = r.wdate;
    SetRecordText(record->foldername, folder, kListFileFolderMax);
    record->rcount = r.rcount;
    return 0;
  } catch (...) {
    return 1;
  }
}

std::int32_t Ttistory::LoadFileParts(std::int32_t index) noexcept {
  try {
    std::string postid;
    {
      std::lock_guard lock(dbMutex_);
      pluginParts_.clear();
      pluginPartsOf_ = -1;
      if (index < 0 || static_cast<size_t>(index) >= pluginFiles_.size()) return 0;
      postid = pluginFiles_[static_cast<size_t>(index)].postid;
    }
    // The blog is asked without the catalogue lock: a slow blog must not hold
    // up a rebuild or the file list.
    std::vector<std::string> parts;
    std::string error;
    bool fromList = false;
    GetFileParts(postid, parts, error, fromList);
    // A lookup that failed half way holds names, not addresses.
    if (!error.empty()) parts.clear();
    std::lock_guard lock(dbMutex_);
    pluginParts_ = std::move(parts);
    pluginPartsOf_ = index;
    return static_cast<std::int32_t>(pluginParts_.size());
  } catch (...) {
    return 0;
  }
}

std::int32_t Ttistory::GetFilePart(std::int32_t index, std::int32_t part, const char** address) noexcept {
  std::lock_guard lock(dbMutex_);
  // Parts of another file than the one loaded would be a wrong answer.
  if (!address || index < 0 || index != pluginPartsOf_ || part < 0 || static_cast<size_t>(part) >= pluginParts_.size())
    return 1;
  *address = pluginParts_[static_cast<size_t>(part)].c_str();
  return 0;
}

}  // namespace mirvanel
