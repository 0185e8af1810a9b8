/*
 * Checks the debug log writer and the raw HTTP log builder. WriteDebugLog appends entries, each
 * headed by a title-and-timestamp line, to mirvanel.log, either in a given folder or, without one,
 * at DebugLogPath, which follows MIRVANEL_HOME. BuildRawHttpLog turns a request and reply record
 * into CRLF-separated lines.
 */
#include <gtest/gtest.h>

#include <regex>

#include "engine/DebugLog.h"
#include "engine/RawHttpLog.h"
#include "tests/support/TestSupport.h"

namespace mirvanel {
namespace {

TEST(DebugLog, AppendsTitledEntriesCutTo10000Bytes) {
  test::TempDir dir;
  ASSERT_TRUE(WriteDebugLog("Trans Raw HTTP", "first", dir.path()));
  // 9999 ASCII bytes then a three-byte character: the cut may not split it
  std::string longText = std::string(9999, 'a') + "가" + std::string(50, 'b');
  ASSERT_TRUE(WriteDebugLog("second", longText, dir.path()));
  const std::string log = test::ReadFile(dir.file("mirvanel.log"));
  const std::regex head(R"(====== \(Trans Raw HTTP\) \d{4}-\d\d-\d\d \d\d:\d\d:\d\d ======\nfirst\n)"
                        R"(====== \(second\) \d{4}-\d\d-\d\d \d\d:\d\d:\d\d ======\n)");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(log, m, head)) << log.substr(0, 200);
  // The header match starts at position 0, so nothing precedes the first entry in the file.
  EXPECT_EQ(m.position(0), 0);
  EXPECT_EQ(log.substr(m.length(0)), std::string(9999, 'a') + "\n");
}

TEST(DebugLog, DefaultsToTheDataFolder) {
  test::TempDir dir;
  test::ScopedEnv home("MIRVANEL_HOME", dir.path().c_str());
  EXPECT_EQ(DebugLogPath(), dir.path() + "/mirvanel.log");
  // Without a folder argument, the entry goes to DebugLogPath.
  ASSERT_TRUE(WriteDebugLog("t", "x"));
  EXPECT_NE(test::ReadFile(DebugLogPath()).find("x\n"), std::string::npos);
}

TEST(RawHttpLog, ListsTheCallAndCutsTheReply) {
  RawHttpLogInfo info;
  info.request = "<?xml version='1.0'?><methodCall><methodName>metaWeblog.getPost</methodName><params>";
  info.elapsedMs = 42;
  info.status = 500;
  info.statusText = "Internal Server Error";
  info.lastError = 0;
  info.documentSize = 2500;
  info.headers = {"HTTP/1.0 500 Internal Server Error", "Content-Length: 2500", ""};
  info.reply = std::string(2500, 'r');
  const std::string log = BuildRawHttpLog(info);
  // The method name comes from between the methodName tags. The headers join with CRLF, and the
  // empty last header makes the blank line. The 2500-byte reply is cut to its first 2000 bytes.
  EXPECT_EQ(log,
            "methodName:metaWeblog.getPost\r\ntime:42 ms\r\nResultCode:500, ResultString:Internal Server Error\r\n"
            "LastError:0, LastErrorDesc:\r\nDocumentSize:2500\r\nHTTP/1.0 500 Internal Server Error\r\n"
            "Content-Length: 2500\r\n\r\n" +
                std::string(2000, 'r'));
}

}  // namespace
}  // namespace mirvanel
