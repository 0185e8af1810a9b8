#include <cstring>
#include <string>

#include "common/RegistryHelpers.h"
#include "common/UpdateOwner.h"
#include "tests/update/FakeGestrel.h"

namespace {
FakeGestrelRecord g_record{};
}

extern "C" __attribute__((visibility("default"))) FakeGestrelRecord* FakeGestrelGetRecord() { return &g_record; }

extern "C" __attribute__((visibility("default"))) std::int32_t findupdate(const mirvanel::UpdateOwner*) {
  ++g_record.findCalls;
  return g_record.findResult;
}

extern "C" __attribute__((visibility("default"))) std::int32_t checkupdate(const mirvanel::UpdateOwner*,
                                                                           const char* address) {
  ++g_record.checkCalls;
  std::strncpy(g_record.address, address ? address : "", sizeof g_record.address - 1);
  std::string stored;
  mirvanel::ReadRegString(mirvanel::HKEY_LOCAL_MACHINE, "software\\mirvanel\\lastupdatetime", stored);
  std::strncpy(g_record.storedAtCheck, stored.c_str(), sizeof g_record.storedAtCheck - 1);
  return g_record.checkResult;
}
