// Compiles every engine header together (the list is made at configure time).
#include <gtest/gtest.h>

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
  EXPECT_EQ(MainWindowCase(2023), 4);
  EXPECT_EQ(MainWindowCase(kMsgSeedServerPort), 11);
  EXPECT_NE(kMsgStorageNotice, kMsgChooseBlog);
}

}  // namespace
}  // namespace mirvanel
