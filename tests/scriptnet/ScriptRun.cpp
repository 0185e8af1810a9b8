/*
 * Runs a script through a job whose messages pass through a test hook before they reach a
 * recording window, then returns the lines that window recorded. Run wraps the window's target in
 * an InterceptingTarget, links the window to the job, gives the job's blog its host and temp
 * folder, and then starts the job. The whileRunning callback runs between Start and waitFinished.
 * Written and the script-building helpers are plain string functions used by the tests.
 */
#include "tests/scriptnet/ScriptRun.h"

#include <gtest/gtest.h>

#include "plugin/javascript/core/ScriptNetObjects.h"
#include "plugin/javascript/core/TJSObject.h"
#include "plugin/javascript/core/Tjob.h"
#include "plugin/javascript/util/ScriptUtilGlobals.h"

namespace mirvanel::test {

namespace {

class InterceptingTarget final : public MessageTarget {
public:
  InterceptingTarget(std::shared_ptr<MessageTarget> inner, decltype(ScriptRun::intercept) intercept)
      : inner_(std::move(inner)), intercept_(std::move(intercept)) {}
  LResult send(unsigned message, WParam wParam, LParam lParam, LResult defaultResult) override {
    LResult result = defaultResult;
    // The intercept may overwrite result; when it returns true, neither the run-on-thread call nor
    // the recording window sees the message.
    if (intercept_ && intercept_(message, wParam, lParam, result)) return result;
    // wParam carries the address of a std::function that the job owns. Calling it here runs it on
    // the sending thread, and 0 is returned once it ends.
    if (message == kScriptRunOnWindowThread) {
      (*reinterpret_cast<const std::function<void()>*>(wParam))();
      return 0;
    }
    return inner_->send(message, wParam, lParam, defaultResult);
  }

private:
  std::shared_ptr<MessageTarget> inner_;
  decltype(ScriptRun::intercept) intercept_;
};

}  // namespace

std::vector<OutputLine> ScriptRun::Run(const std::string& script) {
  RecordingWindow window;
  Tjob job(std::make_shared<InterceptingTarget>(window.target(), intercept), script, std::string(), setup);
  window.setJob(&job);
  job.blog().SetHost(host);
  job.blog().SetTempFolder(tempFolder);
  // EXPECT rather than ASSERT, so a failed start or a timeout still returns whatever lines were
  // recorded.
  EXPECT_TRUE(job.Start());
  if (whileRunning) whileRunning(job);
  EXPECT_TRUE(job.waitFinished(timeout)) << "the script did not end";
  return window.lines();
}

std::vector<std::string> ScriptRun::Written(const std::vector<OutputLine>& lines) {
  std::vector<std::string> out;
  // Skips index 0 and the last line. For example, four lines give lines[1] and lines[2]. With
  // fewer than three lines the loop never runs and the result is empty.
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) out.push_back(lines[i].text);
  return out;
}

bool AddTestFactories(TJSEngine& engine) {
  return ScriptUtilGlobals::Add(engine, {ScriptNetObjects::WindowFunctions(), ScriptNetObjects::MyutilFunctions()});
}

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // A quote or backslash gets a backslash in front, so a"b becomes "a\"b". CR and LF become \r
    // and \n, which keeps the literal on one line.
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\r')
      out += "\\r";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out + "\"";
}

std::string InitScript(const std::string& body) {
  // The body sits between its own line breaks, so a trailing // comment in it cannot swallow the
  // return true.
  return "var plug_zentrava = { init: function(blog) {\n" + body + "\nreturn true; } };\n";
}

}  // namespace mirvanel::test
