// What the fake update library answers and what it saw.
#pragma once

#include <cstdint>

// checkResult kFakeStall: checkupdate stands for a transfer that never ends,
// until the owner says the program is closing; then it answers 0.
inline constexpr std::int32_t kFakeStall = -100;
// checkResult kFakeAsk: checkupdate gives a notice, then asks its question,
// each with the library's caption, and notes the answer in asked.
inline constexpr std::int32_t kFakeAsk = -101;
inline constexpr const char* kFakeCaption = "알림";

struct FakeGestrelRecord {
  std::int32_t findResult;
  std::int32_t checkResult;
  int stopsSeen;  // stalls the owner ended
  int findCalls;
  int checkCalls;
  int asked;  // 1 yes, 0 no, -1 not yet
  char address[256];
  char storedAtCheck[64];  // the last-check value in the registry when checkupdate ran
};

using FakeGestrelRecordProc = FakeGestrelRecord* (*)();
