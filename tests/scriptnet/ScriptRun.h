// Runs a script as the manager window would: a job with a recording window,
// the given host and temporary folder, until it ends.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "plugin/javascript/core/ScriptSetup.h"
#include "tests/script/ScriptTestSupport.h"

namespace mirvanel {
class IPluginHost_V1;
class Tjob;
}

namespace mirvanel::test {

struct ScriptRun {
  IPluginHost_V1* host = nullptr;
  std::string tempFolder;
  ScriptSetup setup;
  // Called on the test's thread once the job runs (to press Stop, say).
  std::function<void(Tjob&)> whileRunning;
  std::chrono::seconds timeout{60};
  // Answers a message before the recording window sees it (true = handled);
  // calls to run on the window's thread (2038) run on the job's otherwise.
  std::function<bool(unsigned message, WParam wParam, LParam lParam, LResult& result)> intercept;

  // The output lines; the last says how the run ended.
  std::vector<OutputLine> Run(const std::string& script);
  // The lines' texts, without the first ("실행중...") and the last.
  static std::vector<std::string> Written(const std::vector<OutputLine>& lines);
};

// window and myutil as the plug-in sets them up, with the factories
// (newlistview; newfile, newxmlparser, newftp, newimage).
bool AddTestFactories(TJSEngine& engine);

// The last lines of a run that went through, and of one the user stopped.
inline const std::string kDone = "실행이 모두 완료되었습니다.";
inline const std::string kStopped = "중지 하였습니다.";

// A text as a script's string literal.
std::string Quoted(const std::string& text);

// Wraps a body of statements as the script's init function returning true.
std::string InitScript(const std::string& body);

}  // namespace mirvanel::test
