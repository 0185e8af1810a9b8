// What the fake update library answers and what it saw.
#pragma once

#include <cstdint>

struct FakeGestrelRecord {
  std::int32_t findResult;
  std::int32_t checkResult;
  int findCalls;
  int checkCalls;
  char address[256];
  char storedAtCheck[64];  // the last-check value in the registry when checkupdate ran
};

using FakeGestrelRecordProc = FakeGestrelRecord* (*)();
