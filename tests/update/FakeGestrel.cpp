#include <chrono>
#include <cstring>
#include <thread>
#include <string>

#include "common/RegistryHelpers.h"
#include "common/UpdateOwner.h"
#include "tests/update/FakeGestrel.h"

namespace {
// One record per loaded copy of the library. Tests set the answers in it and read back what the
// calls saw.
FakeGestrelRecord g_record{};
}

extern "C" __attribute__((visibility("default"))) FakeGestrelRecord* FakeGestrelGetRecord() { return &g_record; }

extern "C" __attribute__((visibility("default"))) std::int32_t findupdate(const mirvanel::UpdateOwner*) {
  // A plain increment, unlike checkCalls.
  ++g_record.findCalls;
  return g_record.findResult;
}

extern "C" __attribute__((visibility("default"))) std::int32_t checkupdate(const mirvanel::UpdateOwner* owner,
                                                                           const char* address) {
  // The counter is atomic because a test thread polls it while the update thread is still inside
  // this call.
  __atomic_fetch_add(&g_record.checkCalls, 1, __ATOMIC_SEQ_CST);
  // Copying at most size - 1 bytes never touches the last byte, so it keeps the zero from the
  // record's initialisation and ends the string.
  std::strncpy(g_record.address, address ? address : "", sizeof g_record.address - 1);
  std::string stored;
  // Reading the registry at this point lets a test tell whether the caller wrote the new check
  // time before calling the library.
  mirvanel::ReadRegString(mirvanel::HKEY_LOCAL_MACHINE, "software\\mirvanel\\lastupdatetime", stored);
  std::strncpy(g_record.storedAtCheck, stored.c_str(), sizeof g_record.storedAtCheck - 1);
  if (g_record.checkResult == kFakeAsk) {
    mirvanel::NotifyOwner(owner, kFakeCaption, "업데이트 알림");
    // The answer is stored atomically only after both boxes have closed. A test waiting for asked
    // to become 1 therefore knows both the notice and the question went through.
    const int answer = mirvanel::AskOwner(owner, kFakeCaption, "다시 시작하시겠습니까?") ? 1 : 0;
    __atomic_store_n(&g_record.asked, answer, __ATOMIC_SEQ_CST);
    return 0;
  }
  if (g_record.checkResult == kFakeStall) {
    while (!mirvanel::OwnerStopped(owner)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    __atomic_fetch_add(&g_record.stopsSeen, 1, __ATOMIC_SEQ_CST);
    return 0;
  }
  return g_record.checkResult;
}
