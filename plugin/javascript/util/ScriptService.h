// What the manager window needs from the engine, without the engine's
// headers (mozjs and Qt do not mix): starting a run with the plug-in's whole
// vocabulary, reading a script's name and description for the list, and the
// rows of a check-box list the window shows for message 2037.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/MessageTarget.h"
#include "plugin/javascript/core/IncludeMap.h"

namespace mirvanel {

class IPluginHost_V1;
class Tjob;
class Tmyhttp;

struct ScriptRunOptions {
  std::size_t memoryLimit = 0;
  IPluginHost_V1* host = nullptr;  // for the blog object; none: no blog service
  std::string tempFolder;          // where fetched pictures wait for upload
  Tmyhttp* http = nullptr;         // the window's client, kept across runs
};

// One run of a script text. Made and destroyed on the window's thread; the
// destructor stops and joins, so the window closes its message target first.
class ScriptRun {
public:
  ScriptRun(std::shared_ptr<MessageTarget> window, std::string text, std::string fileName,
            const ScriptRunOptions& options);
  ~ScriptRun();
  ScriptRun(const ScriptRun&) = delete;
  ScriptRun& operator=(const ScriptRun&) = delete;

  // Runs on the job thread as its last act; must only queue work.
  void setOnFinished(std::function<void()> onFinished);
  bool Start();
  void Stop();
  bool finished() const;
  bool waitFinished(std::chrono::milliseconds timeout);

  // While the window handles 2031 (the job waits).
  const IncludeMap& includes() const;
  // While the window handles 2028 and 2030.
  void setAnswer(std::string answer);

private:
  std::unique_ptr<Tjob> job_;
};

struct ScriptInfo {
  bool ok = false;  // evaluated in time and without error
  std::string name, description;
};

// Evaluates the script file's top-level code on the calling thread (with its
// own engine: one per thread) and reads plug_zentrava.name and .description.
// No run exists then, so natives with side effects do nothing. The evaluation
// is ended after limit, and whenever cancel turns true. writeln lines and
// error reports go to window.
ScriptInfo ReadScriptInfo(const std::string& path, MessageTarget* window, std::size_t memoryLimit,
                          std::chrono::milliseconds limit, const std::atomic<bool>* cancel = nullptr);

// The list-view object message 2037 carries in lParam (the job waits).
struct ScriptListRow {
  std::string caption, sub1, sub2;
  bool checked = false;
};
struct ScriptListColumn {
  std::string caption;
  int width = 0;
};
std::vector<ScriptListColumn> ScriptListColumns(LParam listView);
std::vector<ScriptListRow> ScriptListRows(LParam listView);
// Copies the check marks back, row by row.
void SetScriptListChecks(LParam listView, const std::vector<bool>& checked);

}  // namespace mirvanel
