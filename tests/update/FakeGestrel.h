// What the fake update library answers and what it saw.
#pragma once

#include <cstdint>

// checkResult kFakeStall: checkupdate stands for a transfer that never ends,
// until the owner says the program is closing; then it answers 0.
inline constexpr std::int32_t kFakeStall = -100;

struct FakeGestrelRecord {
  std::int32_t findResult;
  std::int32_t checkResult;
  int stopsSeen;  // stalls the owner ended
  int findCalls;
  int checkCalls;
  char address[256];
  char storedAtCheck[64];  // the last-check value in the registry when checkupdate ran
};

using FakeGestrelRecordProc = FakeGestrelRecord* (*)();
