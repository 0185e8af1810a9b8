/*
 * Builds the two test doubles: an owner record whose callbacks feed a ScriptedOwner, and a
 * services table where registry, starting programs, opening addresses and logging go to in-memory
 * Recorders while the other entries come from SystemUpdateServices. Both capture this, so the
 * object must outlive every call through them.
 */
#include "tests/updater/UpdateHarness.h"

namespace mirvanel::test {

UpdateOwner ScriptedOwner::record() {
  UpdateOwner o{};
  o.context = this;
  o.notice = [](void* c, const char*, const char* text) { static_cast<ScriptedOwner*>(c)->notices.push_back(text); };
  // Each question is recorded, then the next scripted answer is taken; an empty script answers 0.
  o.ask = [](void* c, const char*, const char* text) -> int32_t {
    auto* self = static_cast<ScriptedOwner*>(c);
    self->questions.push_back(text);
    if (self->answers.empty()) return 0;
    bool yes = self->answers.front();
    self->answers.pop_front();
    return yes ? 1 : 0;
  };
  return o;
}

updater::UpdateServices Recorders::services() {
  updater::UpdateServices s = updater::SystemUpdateServices();
  s.readRegString = [this](const std::string& path, std::string& value) {
    auto it = registry.find(path);
    if (it == registry.end()) return false;
    value = it->second;
    return true;
  };
  s.writeRegString = [this](const std::string& path, const std::string& value) {
    registry[path] = value;
    return true;
  };
  s.run = [this](const std::vector<std::string>& argv) {
    // at(0) throws on an empty argv; only the program name is kept.
    runs.push_back(argv.at(0));
    return true;
  };
  s.runAndWait = [this](const std::vector<std::string>& argv) {
    waited.push_back(argv.at(0));
    return 0;
  };
  s.openAddress = [this](const std::string& url) { opened.push_back(url); };
  s.log = [this](const std::string& text) { log.push_back(text); };
  return s;
}

}  // namespace mirvanel::test
