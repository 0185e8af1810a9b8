// The update library's exports. The program loads libgestrel.so from its own
// folder on its update thread; that folder is the one the library updates.
#include <exception>

#include "common/UpdateOwner.h"
#include "platform/Folders.h"
#include "updater/UpdateChecker.h"

namespace {

std::string LibraryFolder();

mirvanel::updater::UpdateChecker Checker(const mirvanel::UpdateOwner* owner) {
  return mirvanel::updater::UpdateChecker(
      LibraryFolder(), mirvanel::updater::SystemUpdateServices([owner] { return mirvanel::OwnerStopped(owner); }),
      owner);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t findupdate(const mirvanel::UpdateOwner* owner) {
  try {
    return Checker(owner).findUpdate();
  } catch (const std::exception&) {
    return 0;
  }
}

extern "C" __attribute__((visibility("default"))) int32_t checkupdate(const mirvanel::UpdateOwner* owner,
                                                                      const char* listAddress) {
  if (!listAddress) return 0;
  try {
    return Checker(owner).checkUpdate(listAddress);
  } catch (const std::exception&) {
    return 0;
  }
}

namespace {

std::string LibraryFolder() { return mirvanel::ModuleFolder(reinterpret_cast<const void*>(&findupdate)); }

}  // namespace
