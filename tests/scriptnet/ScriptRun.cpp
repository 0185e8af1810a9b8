#include "tests/scriptnet/ScriptRun.h"

#include <gtest/gtest.h>

#include "plugin/javascript/core/Tjob.h"

namespace mirvanel::test {

std::vector<OutputLine> ScriptRun::Run(const std::string& script) {
  RecordingWindow window;
  Tjob job(window.target(), script, std::string(), setup);
  window.setJob(&job);
  job.blog().SetHost(host);
  job.blog().SetTempFolder(tempFolder);
  EXPECT_TRUE(job.start());
  if (whileRunning) whileRunning(job);
  EXPECT_TRUE(job.waitFinished(timeout)) << "the script did not end";
  return window.lines();
}

std::vector<std::string> ScriptRun::Written(const std::vector<OutputLine>& lines) {
  std::vector<std::string> out;
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) out.push_back(lines[i].text);
  return out;
}

std::string InitScript(const std::string& body) {
  return "var plug_zentrava = { init: function(blog) {\n" + body + "\nreturn true; } };\n";
}

}  // namespace mirvanel::test
