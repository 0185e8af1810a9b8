/*
 * Copies built test plug-ins to where a test wants them, and reads a copy's log and live count
 * once the manager has loaded it. Inspection uses RTLD_NOLOAD with the library's exported hooks,
 * so it never loads a copy itself. A copy the manager did not load answers empty or -1.
 */
#include "tests/plugins/TestPluginLibrary.h"

#include <dlfcn.h>

#include <filesystem>

namespace mirvanel::test {
namespace {

// Only asks a library that is already loaded; never loads one.
void* Loaded(const std::string& path) { return dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD); }

}  // namespace

std::string TestPluginBuilt(const std::string& kind) {
  return std::string(MIRVANEL_TEST_PLUGIN_DIR) + "/testplug_" + kind + ".so";
}

void PlaceTestPlugin(const std::string& kind, const std::string& path) {
  std::filesystem::copy_file(TestPluginBuilt(kind), path, std::filesystem::copy_options::overwrite_existing);
}

std::vector<std::string> TestPluginLog(const std::string& path) {
  std::vector<std::string> log;
  void* library = Loaded(path);
  if (!library) return log;
  using ReadLog = void (*)(void (*)(void*, const char*), void*);
  // Without the export the log stays empty; the capture-less lambda turns into the plain function
  // pointer the hook expects.
  if (auto read = reinterpret_cast<ReadLog>(dlsym(library, "TestPluginReadLog")))
    read([](void* context, const char* entry) { static_cast<std::vector<std::string>*>(context)->push_back(entry); },
         &log);
  // Gives back the reference this NOLOAD open took, leaving the manager's load as it was.
  dlclose(library);
  return log;
}

int TestPluginLiveObjects(const std::string& path) {
  void* library = Loaded(path);
  if (!library) return -1;
  int live = -1;
  if (auto count = reinterpret_cast<int (*)()>(dlsym(library, "TestPluginLiveObjects"))) live = count();
  dlclose(library);
  return live;
}

}  // namespace mirvanel::test
