// Compiles every engine header together (the list is made at configure time).
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "AllEngineHeaders.h"

namespace mirvanel {
namespace {

// The windows dispatch on these in one switch each, so within one receiver no
// two may share a number (a duplicate case would not compile).
int TransferViewCase(unsigned message) {
  switch (message) {
    case kMsgUploadDone: return 1;
    case kMsgDownloadItem: return 2;  // also kMsgStatusText: lParam tells them apart
    case kMsgFileExists: return 3;
    case kMsgQuestion: return 4;
    case kMsgTransferLog: return 5;
    default: return 0;
  }
}

int MainWindowCase(unsigned message) {
  switch (message) {
    case kMsgSecondStart: return 1;
    case kMsgRestoreFocus: return 2;
    case kMsgOpenSeedArgument: return 3;
    case kMsgCloseForUpdate: return 4;
    case kMsgDeleteDone: return 5;
    case kMsgMoveDone: return 6;
    case kMsgRebuildDone: return 7;
    case kMsgSeedWritten: return 8;
    case kMsgBalloon: return 9;
    case kMsgRawLog: return 10;
    case kMsgSeedServerPort: return 11;
    default: return 0;
  }
}

TEST(WindowMessages, EachReceiverSeesDistinctNumbers) {
  EXPECT_EQ(TransferViewCase(2034), 3);
  EXPECT_EQ(TransferViewCase(kMsgStatusText), 2);
  EXPECT_EQ(TransferViewCase(2027), 5);
  EXPECT_EQ(MainWindowCase(2023), 4);
  EXPECT_EQ(MainWindowCase(kMsgSeedServerPort), 11);
  EXPECT_NE(kMsgStorageNotice, kMsgChooseBlog);
}

// The transfer view counts rows by kind ("download" takes seed downloads too)
// through the base class alone.
TEST(JobKinds, EveryJobSaysWhatItIsThroughTheFrame) {
  std::vector<std::pair<std::unique_ptr<Ttransbase>, JobKind>> jobs;
  jobs.emplace_back(std::make_unique<Tupload>(TtransAccount{}, 10), JobKind::Upload);
  jobs.emplace_back(std::make_unique<Tdownload>(TtransAccount{}), JobKind::Download);
  jobs.emplace_back(std::make_unique<Tseeddown>(), JobKind::SeedDownload);
  jobs.emplace_back(std::make_unique<Tdeletepost>(TtransAccount{}, std::vector<Tfilerec>{}), JobKind::Other);
  for (const auto& [job, kind] : jobs) EXPECT_EQ(job->Kind(), kind);
}

TEST(JobKinds, AnUploadShowsItsFolderAndStoragePost) {
  Tupload upload(TtransAccount{}, 10);
  EXPECT_TRUE(upload.PlacePostId().empty());  // no storage post: the window may close
  upload.SetCategory("7", "사진");
  upload.SetPlacePostId("123");
  EXPECT_EQ(upload.CategoryId(), "7");
  EXPECT_EQ(upload.CategoryName(), "사진");
  EXPECT_EQ(upload.PlacePostId(), "123");
}

}  // namespace
}  // namespace mirvanel
