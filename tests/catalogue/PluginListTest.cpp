// The catalogue's folder and file lists as a plug-in reaches them.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/Ttistory.h"
#include "tests/support/TestSupport.h"

using namespace mirvanel;
using mirvanel::test::TempDir;

namespace {

// Every byte of rec is set to one fixed fill value on construction, so a test can see whether a
// call wrote any byte of the record.
template <class Record>
struct Sentinel {
  Sentinel() { std::memset(&rec, 0xA5, sizeof rec); }
  // Untouched is true only if each byte of rec still holds the constructor's fill value.
  bool Untouched() const {
    const auto* p = reinterpret_cast<const unsigned char*>(&rec);
    for (size_t i = 0; i < sizeof rec; ++i)
      if (p[i] != 0xA5) return false;
    return true;
  }
  Record rec;
};

TEST(PluginLists, QueryInterfaceAnswersBothListsOnly) {
  TempDir tmp;
  Ttistory t(tmp.file("main.db"));
  // p starts non-null, so the failing query below shows the call itself resets the out pointer to
  // nullptr.
  void* p = reinterpret_cast<void*>(1);
  EXPECT_EQ(t.QueryInterface(ICategoryListPlugin_V1::IID, &p), 0);
  EXPECT_EQ(p, static_cast<ICategoryListPlugin_V1*>(&t));
  static_cast<ICategoryListPlugin_V1*>(p)->Release();
  EXPECT_EQ(t.QueryInterface(IFileListPlugin_V1::IID, &p), 0);
  EXPECT_EQ(p, static_cast<IFileListPlugin_V1*>(&t));
  static_cast<IFileListPlugin_V1*>(p)->Release();
  // An interface the catalogue does not offer answers 1 instead of 0.
  EXPECT_EQ(t.QueryInterface(IPluginHost_V1::IID, &p), 1);
  EXPECT_EQ(p, nullptr);

  // A plug-in that releases more often than it should frees nothing.
  IFileListPlugin_V1* files = &t;
  // Extra releases on an object living on the stack; t must still answer its calls afterwards.
  for (int i = 0; i < 5; ++i) files->Release();
  EXPECT_EQ(t.GetCategoryCount(), 0);
}

TEST(PluginLists, OutOfRangeLeavesTheBufferUntouched) {
  TempDir tmp;
  Ttistory t(tmp.file("main.db"));
  // No blog found yet: the file list stays empty.
  EXPECT_EQ(t.LoadFileList(nullptr), 0);
  EXPECT_EQ(t.LoadFileParts(0), 0);
  // With no file list loaded, -1, 0 and 1 are all out of range, so each getter must answer 1 and
  // write nothing.
  for (int index : {-1, 0, 1}) {
    SCOPED_TRACE(index);
    Sentinel<TCategoryRec> cat;
    EXPECT_EQ(t.GetCategory(index, &cat.rec), 1);
    EXPECT_TRUE(cat.Untouched());
    Sentinel<TListFileRec> file;
    EXPECT_EQ(t.GetListFile(index, &file.rec), 1);
    EXPECT_TRUE(file.Untouched());
    const char* address = "unchanged";
    EXPECT_EQ(t.GetFilePart(index, 0, &address), 1);
    EXPECT_STREQ(address, "unchanged");
  }
}

}  // namespace
