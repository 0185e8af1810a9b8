// The window and utility objects and the constants, run by a job as a script
// would use them.
#include <gtest/gtest.h>

#include "plugin/javascript/core/Tjob.h"
#include "plugin/javascript/util/ScriptUtilGlobals.h"
#include "tests/script/ScriptTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace mirvanel;
using namespace std::chrono_literals;
using mirvanel::test::OutputLine;
using mirvanel::test::RecordingWindow;

namespace {

ScriptSetup UtilSetup() {
  ScriptSetup setup;
  setup.addGlobals = [](TJSEngine& engine) { return ScriptUtilGlobals::Add(engine); };
  return setup;
}

// Runs body as init's body; the lines it wrote, without the run's first and last.
struct UtilRun {
  explicit UtilRun(const std::string& body, RecordingWindow* w = nullptr) {
    RecordingWindow& win = w ? *w : own;
    job = std::make_unique<Tjob>(win.target(), "var plug_zentrava = { init: function(blog) { " + body + " } };",
                                 std::string(), UtilSetup());
    win.setJob(job.get());
    finished = job->start() && job->waitFinished(30s);
    all = win.lines();
  }
  std::vector<std::string> written() const {
    std::vector<std::string> out;
    for (std::size_t i = 1; i + 1 < all.size(); ++i) out.push_back(all[i].text);
    return out;
  }
  RecordingWindow own;
  std::unique_ptr<Tjob> job;
  bool finished = false;
  std::vector<OutputLine> all;
};

std::string Eval(const std::string& expression) {
  UtilRun run("document.writeln(" + expression + ");");
  auto w = run.written();
  return w.size() == 1 ? w[0] : "<" + std::to_string(w.size()) + " lines, last: " + run.all.back().text + ">";
}

TEST(ScriptUtil, TextFunctions) {
  struct Case {
    const char* expression;
    const char* expected;
  } cases[] = {
      {"myutil.copy('abcdef', 2, 3)", "bcd"},
      {"myutil.copy('abcdef', 2, -1)", ""},
      {"myutil.del('abcdef', 2, 3)", "aef"},
      {"myutil.pos('cd', 'abcdef')", "3"},
      {"myutil.pos('x', 'abcdef')", "0"},
      {"myutil.strlen('한')", "3"},
      {"myutil.urlencode('a b', true)", "a+b"},
      {"myutil.urlencode('a b', false)", "a%20b"},
      {"myutil.urlencode('한', false)", "%ED%95%9C"},
      {"myutil.urldecode('%ED%95%9C+%u00e9')", "한 é"},
      {"myutil.urldecode(myutil.urlencode('가나 다', true))", "가나 다"},
      {"myutil.format('%d-%s', 5, 'a')", "5-a"},
      {"myutil.format('%5.1f|%-3s|%x|%%', 2.26, 'a', 255)", "  2.3|a  |FF|%"},
      {"myutil.format('%n', 1234567.5)", "1,234,567.50"},
      {"myutil.htmlspeialchar('<a href=\"x\">')", "&lt;a href=&quot;x&quot;&gt;"},
      {"myutil.speialchartohtml('&amp;lt;')", "<"},
      {"myutil.speialchartohtml(myutil.htmlspeialchar('(1+2)-3 % <b>'))", "(1+2)-3 % <b>"},
      {"myutil.getvalue('x<b>v</b>y', '<b>', '</b>')", "v"},
      {"myutil.getvalue('x<b>v', '<b>', '</b>')", ""},
      {"myutil.stringreplace('aXbxc', 'x', '-')", "a-b-c"},
      {"myutil.stringreplace('aXbxc', 'x', '-', true)", "aXb-c"},
      {"myutil.stringreplace('abc', '', '-')", "abc"},
      {"myutil.deletevalue('a<!--x-->b<!--Y-->c', '<!--', '-->')", "abc"},
      {"myutil.deletevalue('abc', '', 'c')", "abc"},
      {"myutil.extracthtml('a<b>c</b>d')", "<b></b>"},
      {"myutil.extractnonhtml('a<b>c</b>d')", "acd"},
      {"myutil.stringmatches('hello.txt', 'h*.t*t')", "True"},
      {"myutil.stringmatches('hello.txt', 'h*.doc')", "False"},
      {"myutil.stringmatches('abc', 'ABC')", "False"},
      {"myutil.base64decode(myutil.base64encode('한글'))", "한글"},
      {"myutil.base64encode('')", ""},
      {"myutil.decrypt(myutil.encrypt('비밀 text', 1234), 1234)", "비밀 text"},
      {"myutil.encrypt('a', 1) == myutil.encrypt('a', 65537)", "True"},
      {"myutil.ansitoutf8('한').length", "3"},
      {"myutil.utf8toansi(myutil.ansitoutf8('한글'))", "한글"},
      {"myutil.binarytostring(myutil.ansitoutf8('é'))", "é"},
      {"myutil.randomchar(12).length", "12"},
      {"myutil.randomchar(-3)", ""},
      {"/^[a-y]*$/.test(myutil.randomchar(200))", "True"},
      {"myutil.randomchar(3, 4).length", "8"},
  };
  for (const Case& c : cases) EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;
}

}  // namespace
