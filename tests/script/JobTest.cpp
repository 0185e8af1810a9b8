// Script jobs: how a run ends, includes with their error lines, Stop, the
// window protocol, and a job beside an engine on the main thread.
#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

#include "plugin/javascript/core/JSConvert.h"
#include "plugin/javascript/core/ScriptSetup.h"
#include "plugin/javascript/core/TJSEngine.h"
#include "plugin/javascript/core/TJSObject.h"
#include "plugin/javascript/core/Tjob.h"
#include "tests/script/ScriptTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace mirvanel;
using namespace std::chrono_literals;
using mirvanel::test::OutputLine;
using mirvanel::test::RecordingWindow;

namespace {

// These are the texts the job writes to the window. Every run starts with kRunning as a type-0
// line.
const std::string kRunning = "실행중...";
const std::string kStopped = "중지 하였습니다.";
const std::string kEvalFailed = "스크립트 코드 실행 실패";
const std::string kNoInit = "init 펑션을 찾을수 없습니다.";
const std::string kNullResult = "실행이 모두 완료되었으나 리턴값이 실패입니다.";
const std::string kDone = "실행이 모두 완료되었습니다.";

// A native with one method, to show a fault's text reaching the output.
class Tprobe : public TPublishedObject {
public:
  // The class is built once as a function-local static, and its methods are declared on the first
  // call only.
  static const TPublishedClass& Class() {
    static TPublishedClassOf<Tprobe> cls("Tprobe");
    static const bool declared = [] {
      // run does nothing. Calling it on a plain object ({}) yields the "Object does not have
      // private data." fault the tests look for.
      cls.method("run", {}, [](Tprobe&, const TBridgeArgs&) {});
      return true;
    }();
    (void)declared;
    return cls;
  }
  const TPublishedClass& publishedClass() const override { return Class(); }
};

// Returns null when the context has no engine. The natives below dereference the result directly.
Tjob* JobOf(JSContext* cx) {
  TJSEngine* engine = TJSEngine::FromContext(cx);
  return engine ? engine->job() : nullptr;
}

// Natives of the test's own, standing in for the window and utility objects
// that use the protocol.
bool Ask(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  // Argument 1 is the default text. Per the protocol test, the default comes back when the window
  // has no queued answer.
  std::string answer = JobOf(cx)->prompt(JSConvert::TextArg(cx, args, 0), JSConvert::TextArg(cx, args, 1));
  return JSConvert::NewString(cx, answer, args.rval());
}
bool Confirm(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  // The window's confirm answer goes back to the script as an int, e.g. the queued 6.
  args.rval().setInt32(JobOf(cx)->confirm(JSConvert::TextArg(cx, args, 0)));
  return true;
}
bool SetStatus(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  JobOf(cx)->setStatus(JSConvert::TextArg(cx, args, 0));
  args.rval().setUndefined();
  return true;
}
bool Status(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  return JSConvert::NewString(cx, JobOf(cx)->status(), args.rval());
}
bool Sleep(JSContext* cx, unsigned argc, JS::Value* vp) {
  JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
  // Argument 0 is taken as milliseconds, and sleepFor's boolean becomes the script's return value.
  args.rval().setBoolean(JobOf(cx)->sleepFor(std::chrono::milliseconds(JSConvert::IntArg(args, 0))));
  return true;
}

// A single probe, exposed to every engine built from TestSetup as the global "probe".
Tprobe probe;

ScriptSetup TestSetup() {
  ScriptSetup setup;
  // Makes a global "testkit" object carrying five natives, with their declared argument counts.
  // addGlobals reports DefineFunctions's result.
  setup.addGlobals = [](TJSEngine& engine) {
    auto* kit = new TJSObject(engine, nullptr, "testkit");
    engine.global()->AddNativeObject(&probe, "probe");
    return kit->DefineFunctions(
        {{"ask", &Ask, 2}, {"confirm", &Confirm, 1}, {"setstatus", &SetStatus, 1}, {"status", &Status, 0},
         {"sleep", &Sleep, 1}});
  };
  return setup;
}

// Wraps a body in plug_zentrava.init(blog), which the job calls after evaluating the script.
std::string Plug(const std::string& initBody) {
  return "var plug_zentrava = { init: function(blog) { " + initBody + " } };";
}

class JobRun {
public:
  explicit JobRun(const std::string& script, const std::string& file = {}) {
    // The window is linked to the job so it can answer the job's prompts and stop it.
    job = std::make_unique<Tjob>(window.target(), script, file, TestSetup());
    window.setJob(job.get());
  }
  // False if Start fails or the job has not finished within the timeout.
  bool run(std::chrono::milliseconds timeout = 30s) { return job->Start() && job->waitFinished(timeout); }
  // Waits until the window has shown a line with the text.
  bool waitForLine(const std::string& text) {
    // Polls 3000 times at 5 ms, about 15 seconds, before giving up.
    for (int i = 0; i < 3000; ++i) {
      for (const auto& l : window.lines())
        if (l.text == text) return true;
      std::this_thread::sleep_for(5ms);
    }
    return false;
  }
  // Matches type and text exactly, anywhere in the window's lines.
  bool shown(const OutputLine& line) const {
    for (const auto& l : window.lines())
      if (l == line) return true;
    return false;
  }

  RecordingWindow window;
  std::unique_ptr<Tjob> job;
};

TEST(Tjob, EndsWithTheLineThatSaysHowTheRunWent) {
  struct Case {
    const char* name;
    std::string script;
    OutputLine last;
    const char* stopOn = "";
    const char* error = "";  // part of the reported error, when one is expected
  } cases[] = {
      {"null result", Plug("return null;"), {1, kNullResult}},
      {"false result", Plug("return false;"), {2, kDone}},
      {"no result", Plug(""), {2, kDone}},
      {"zero result", Plug("return 0;"), {2, kDone}},
      {"init throws", Plug("throw new Error('bad');"), {1, kNullResult}},
      {"unknown blog name", Plug("return blog.nosuch;"), {1, kNullResult}},
      {"no init", "var plug_zentrava = { other: 1 };", {1, kNoInit}},
      {"init not a function", "var plug_zentrava = { init: 5 };", {1, kNoInit}},
      {"no plug_zentrava", "document.writeln('only this');", {0, "only this"}},
      {"null plug_zentrava", "var plug_zentrava = null;", {0, kRunning}},
      {"syntax error", "var x = ;", {1, kEvalFailed}},
      {"deep recursion", "function f() { return f() + 1; } f();", {1, kEvalFailed}, "", "too much recursion"},
      {"fault in a native", Plug("probe.run.call({});"), {1, "Object does not have private data."}},
      {"stop during init",
       Plug("document.writeln('stop me'); document.writeln('stopped=' + blog.stopped); return true;"),
       {1, kStopped}, "stop me"},
  };
  for (const auto& c : cases) {
    JobRun r(c.script);
    // stopOn names a line whose appearance makes the window stop the job. An empty string here
    // means no stop.
    r.window.stopOnLine(c.stopOn);
    ASSERT_TRUE(r.run()) << c.name;
    auto lines = r.window.lines();
    ASSERT_FALSE(lines.empty()) << c.name;
    EXPECT_EQ(lines.front(), (OutputLine{0, kRunning})) << c.name;
    EXPECT_EQ(lines.back(), c.last) << c.name;
    if (*c.error) {
      ASSERT_FALSE(r.window.errors().empty()) << c.name;
      EXPECT_NE(r.window.errors().back().find(c.error), std::string::npos) << r.window.errors().back();
    }
  }
}

TEST(Tjob, ShowsTheCauseOfAFailureBeforeTheLastLine) {
  JobRun r("var a;\n" + Plug("return blog.nosuch;"));
  ASSERT_TRUE(r.run());
  auto lines = r.window.lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], (OutputLine{2, ",0,1"}));  // an unsaved script has no file name
  EXPECT_EQ(lines[2], (OutputLine{2, ", 2 라인, TypeError: Tjsblog has no property \"nosuch\""}));
  EXPECT_EQ(lines[3], (OutputLine{1, kNullResult}));

  // blog.stopped reads 0 in a normal run and 1 once the window has stopped the job.
  JobRun reads(Plug("document.writeln('stopped=' + blog.stopped); return true;"));
  ASSERT_TRUE(reads.run());
  EXPECT_TRUE(reads.shown({0, "stopped=0"}));

  JobRun stopped(Plug("document.writeln('stop me'); document.writeln('stopped=' + blog.stopped); return true;"));
  stopped.window.stopOnLine("stop me");
  ASSERT_TRUE(stopped.run());
  EXPECT_TRUE(stopped.shown({0, "stopped=1"}));
}

class JobIncludes : public ::testing::Test {
protected:
  // Returns the file's full path so it can serve as the job's file name.
  std::string write(const std::string& name, const std::string& text) {
    std::string p = dir.file(name);
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    mirvanel::test::WriteFile(p, text);
    return p;
  }
  mirvanel::test::TempDir dir;
};

TEST_F(JobIncludes, AnErrorInsideAnIncludeIsShownOnItsOwnLine) {
  std::string inner = write("inner.js", "var inner0;\r\nvar inner1;\r\nfunction broken() { nosuch(); }\r\n");
  write("lib/outer.js", "/*include \"..\\inner.js\"*/\nvar outer = 1;");
  std::string main = write("main.js", "/*include \"lib/outer.js\"*/\n" + Plug("broken(); return true;"));
  JobRun r(mirvanel::test::ReadFile(main), main);
  ASSERT_TRUE(r.run());
  EXPECT_TRUE(r.shown({2, inner + ",0,2"}));
  EXPECT_TRUE(r.shown({2, "inner.js, 3 라인, ReferenceError: nosuch is not defined"}));
  EXPECT_EQ(r.window.lastLine(), (OutputLine{1, kNullResult}));

  // The map the window read: innermost first, the top level last.
  const auto& records = r.job->includes().records();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].depth, 2);
  EXPECT_EQ(records[1].depth, 1);
  EXPECT_EQ(records[2].depth, 0);
  EXPECT_EQ(records[2].file, main);
}

// U+2028 and U+2029 end lines for the engine, also inside strings and
// comments; the error lines follow them.
TEST_F(JobIncludes, LineAndParagraphSeparatorsEndLinesAsTheEngineCountsThem) {
  const std::string ls = "\u2028", ps = "\u2029";
  write("inner.js", "var i0 = 1;" + ls + "var i1 = 2;\r\nfunction broken() { nosuch(); }\r\n");
  struct Case {
    const char* name;
    std::string main;
    std::vector<std::string> shown;
  } cases[] = {
      {"in an include",
       "var m = '" + ls + "'; /* " + ps + " comment */\n/*include \"inner.js\"*/\n" + Plug("broken(); return true;"),
       {dir.file("inner.js") + ",3,5", "inner.js, 3 라인, ReferenceError: nosuch is not defined"}},
      {"in the script itself",
       "/*include \"inner.js\"*/" + ps + "var m = 1;" + ls + ls + "\r\n" + Plug("nosuch2(); return true;"),
       {dir.file("main.js") + ",0,6", "main.js, 5 라인, ReferenceError: nosuch2 is not defined"}},
  };
  for (const auto& c : cases) {
    std::string main = write("main.js", c.main);
    JobRun r(c.main, main);
    ASSERT_TRUE(r.run()) << c.name;
    for (const auto& line : c.shown) EXPECT_TRUE(r.shown({2, line})) << c.name << ": " << line;
    EXPECT_EQ(r.window.lastLine(), (OutputLine{1, kNullResult})) << c.name;
    // The separators stay characters of the text (a string may hold them).
    EXPECT_NE(r.job->includes().expandedText().find(ls), std::string::npos) << c.name;
  }
}

TEST_F(JobIncludes, MissingOrSelfIncludedFilesStopTheRunBeforeEvaluation) {
  write("self.js", "/*include \"self.js\"*/");
  // 22 files, each including the next twice: millions of lines if expanded.
  const int kDiamond = 22;
  for (int i = 0; i < kDiamond; ++i) {
    const std::string n = std::to_string(i);
    std::string text = "var d" + n + " = 1;\n";
    for (int k = 0; k < 2 && i + 1 < kDiamond; ++k) text += "/*include \"d" + std::to_string(i + 1) + ".js\"*/\n";
    write("d" + n + ".js", text);
  }
  struct Case {
    const char* name;
    std::string include;
    std::string last;
  } cases[] = {
      {"missing", "none.js", dir.file("none.js") + " 파일이 존재하지 않습니다."},
      {"itself", "self.js", dir.file("self.js") + " 파일이 자신을 다시 포함합니다."},
      {"too large in all", "d0.js", dir.file("d15.js") + " 파일을 포함하면 스크립트가 16 MiB 또는 100만 줄을 넘습니다."},
  };
  for (const auto& c : cases) {
    std::string main = write("main.js", "document.writeln('evaluated');\n/*include \"" + c.include + "\"*/\n" + Plug("return true;"));
    JobRun r(mirvanel::test::ReadFile(main), main);
    ASSERT_TRUE(r.run()) << c.name;
    auto lines = r.window.lines();
    // Only kRunning and the refusal appear, so 'evaluated' is never written and expansion fails
    // before the script runs.
    ASSERT_EQ(lines.size(), 2u) << c.name;
    EXPECT_EQ(lines[1], (OutputLine{1, c.last})) << c.name;
  }
}

// Each script ignores Stop in its own way: a loop in init, a loop while evaluating, a blocking
// native, or busy-polling blog.stopped. The job must still end within kStopGrace plus a margin,
// with kStopped as the last line.
TEST(Tjob, StopEndsScriptsThatIgnoreIt) {
  struct Case {
    const char* name;
    std::string script;
  } cases[] = {
      {"loop in init", Plug("document.writeln('started'); while (true) {}")},
      {"loop while evaluating", "document.writeln('started'); for (;;) { var x = [1, 2, 3].map(function(v) { return v; }); }"},
      {"blocking native", Plug("document.writeln('started'); testkit.sleep(60000); return true;")},
      {"script that polls stopped", Plug("document.writeln('started'); while (!blog.stopped) {} return true;")},
  };
  for (const auto& c : cases) {
    JobRun r(c.script);
    ASSERT_TRUE(r.job->Start()) << c.name;
    ASSERT_TRUE(r.waitForLine("started")) << c.name;
    r.job->Stop();
    EXPECT_TRUE(r.job->waitFinished(Tjob::kStopGrace + 500ms)) << c.name;
    // The job must have finished before the window's lines are read.
    ASSERT_TRUE(r.job->waitFinished(30s)) << c.name;
    EXPECT_EQ(r.window.lastLine(), (OutputLine{1, kStopped})) << c.name;
  }

  JobRun early(Plug("document.writeln('evaluated'); return true;"));
  // Stop before Start still gives a run that returns true. It shows only kRunning and kStopped,
  // without evaluating the script.
  early.job->Stop();
  ASSERT_TRUE(early.run());
  EXPECT_EQ(early.window.lines(), (std::vector<OutputLine>{{0, kRunning}, {1, kStopped}}));
}

TEST(Tjob, AsksTheWindowAndWaitsForItsAnswers) {
  JobRun r("document.writeln('before');\n" +
           Plug("document.open();"
                "document.writeln('answer=' + testkit.ask('name?', 'default'));"
                "document.writeln('answer=' + testkit.ask('again?', 'default'));"
                "document.writeln('confirm=' + testkit.confirm('sure?'));"
                "testkit.setstatus('busy'); document.writeln('status=' + testkit.status());"
                "return true;"));
  // Only one answer is queued, so the second ask gets its default text.
  r.window.queueAnswer("mirvanel");
  r.window.queueConfirm(6);
  ASSERT_TRUE(r.run());
  // document.open clears the window once, removing kRunning and 'before'. The recorded lines start
  // with the answers.
  EXPECT_EQ(r.window.clears(), 1);
  EXPECT_EQ(r.window.prompts(), (std::vector<std::string>{"name?", "again?"}));
  EXPECT_EQ(r.window.lines(), (std::vector<OutputLine>{{0, "answer=mirvanel"},
                                                       {0, "answer=default"},
                                                       {0, "confirm=6"},
                                                       {0, "status=busy"},
                                                       {2, kDone}}));
}

TEST(Tjob, RunsBesideAnEngineOnTheMainThread) {
  // The job runs while the main thread builds ten separate engines that write to another window.
  // The job's 40 lines plus kRunning and kDone make 42.
  JobRun r(Plug("for (var i = 0; i < 40; i++) { document.writeln('job ' + i); testkit.sleep(2); } return true;"));
  ASSERT_TRUE(r.job->Start());
  RecordingWindow listWindow;
  for (int k = 0; k < 10; ++k) {
    // A default ScriptSetup is used, so these engines have no testkit.
    auto engine = ScriptSetup().createEngine(listWindow.target().get(), nullptr);
    ASSERT_TRUE(engine);
    ASSERT_TRUE(engine->Evaluate("var plug_zentrava = { title: 'list " + std::to_string(k) + "' };"
                                 "document.writeln(plug_zentrava.title);"));
    EXPECT_EQ(listWindow.lastLine(), (OutputLine{0, "list " + std::to_string(k)}));
  }
  ASSERT_TRUE(r.job->waitFinished(30s));
  auto lines = r.window.lines();
  ASSERT_EQ(lines.size(), 42u);
  EXPECT_EQ(lines[40], (OutputLine{0, "job 39"}));
  EXPECT_EQ(lines[41], (OutputLine{2, kDone}));
}

}  // namespace

namespace {

// The removed action runs only at the first Stop, while the one still registered runs at both,
// giving counts of 1 and 2.
TEST(Tjob, StopRunsTheAbortActionsStillRegistered) {
  int first = 0, second = 0;  // outlive the job, whose destructor stops it again
  RecordingWindow window;
  Tjob job(window.target(), "", "");
  // addAbortAction returns an id, which removeAbortAction later takes.
  int id = job.addAbortAction([&] { ++first; });
  job.addAbortAction([&] { ++second; });
  job.Stop();
  job.removeAbortAction(id);
  job.Stop();
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 2);
}

}  // namespace
