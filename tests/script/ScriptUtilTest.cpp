// The window and utility objects and the constants, run by a job as a script
// would use them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>

#include "common/PluginInterfaces.h"
#include "common/RegistryHelpers.h"
#include "plugin/javascript/util/ScriptBalloon.h"

#include "plugin/javascript/core/Tjob.h"
#include "plugin/javascript/util/ScriptUtilGlobals.h"
#include "tests/script/ScriptTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace mirvanel;
using namespace std::chrono_literals;
using mirvanel::test::OutputLine;
using mirvanel::test::RecordingWindow;

namespace {

// Every engine this setup creates gets ScriptUtilGlobals added. Everything else stays at the
// ScriptSetup defaults.
ScriptSetup UtilSetup() {
  ScriptSetup setup;
  setup.addGlobals = [](TJSEngine& engine) { return ScriptUtilGlobals::Add(engine); };
  return setup;
}

// Runs body as init's body; the lines it wrote, without the run's first and last.
struct UtilRun {
  // The body becomes plug_zentrava's init, which the job runs. Without a window argument, the
  // run's own window records the output. finished is false when Start fails or the job takes
  // longer than 30 seconds.
  explicit UtilRun(const std::string& body, RecordingWindow* w = nullptr) {
    RecordingWindow& win = w ? *w : own;
    job = std::make_unique<Tjob>(win.target(), "var plug_zentrava = { init: function(blog) { " + body + " } };",
                                 std::string(), UtilSetup());
    // setJob must come before Start, so that a prompt, status query or stop line sent early
    // already finds the job.
    win.setJob(job.get());
    finished = job->Start() && job->waitFinished(30s);
    // The lines are copied after the wait, so a run that timed out shows whatever had been posted
    // by then.
    all = win.lines();
  }
  std::vector<std::string> written() const {
    std::vector<std::string> out;
    for (std::size_t i = 1; i + 1 < all.size(); ++i) out.push_back(all[i].text);
    return out;
  }
  // own is declared before job, so the job is destroyed first and cannot post to a window that is
  // already gone.
  RecordingWindow own;
  std::unique_ptr<Tjob> job;
  bool finished = false;
  std::vector<OutputLine> all;
};

// Each expression runs in a fresh job. Any output other than exactly one line comes back as a
// marker with the count and the last line, so a failing case shows, for example, the error it
// raised.
std::string Eval(const std::string& expression) {
  UtilRun run("document.writeln(" + expression + ");");
  auto w = run.written();
  return w.size() == 1 ? w[0] : "<" + std::to_string(w.size()) + " lines, last: " + run.all.back().text + ">";
}

TEST(ScriptUtil, TextFunctions) {
  // Positions are 1-based: copy('abcdef', 2, 3) starts at b and takes three, giving bcd, and pos
  // gives 3 for cd and 0 when absent. strlen counts UTF-8 bytes, so 한 is 3, matching its three %XX
  // escapes. Keys 1 and 65537 differ by 65536 yet encrypt alike.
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
  // The expression is streamed with the failure so the message names the case.
  for (const Case& c : cases) EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;
}

TEST(ScriptUtil, ScriptsOfTheTable) {
  test::TempDir dir;
  // With a.txt and a[1].txt present, makeuniqfilename must skip both and give a[2].txt, while the
  // absent b.txt comes back unchanged.
  test::WriteFile(dir.file("a.txt"), "a");
  test::WriteFile(dir.file("a[1].txt"), "b");
  // Paths come back with forward slashes, so c:\x\y.txt gives c:/x/. A folder has size 0 and does
  // not count as a file. myutil has no select, which join shows as an empty field, while
  // window.select declares four parameters.
  struct Case {
    std::string expression;
    std::string expected;
  } cases[] = {
      {"myutil.makeuniqfilename('" + dir.file("a.txt") + "')", dir.file("a[2].txt")},
      {"myutil.makeuniqfilename('" + dir.file("b.txt") + "')", dir.file("b.txt")},
      {"myutil.fileexists('" + dir.file("a.txt") + "')", "True"},
      {"myutil.fileexists('" + dir.file("a.txt") + "', 1)", "False"},
      {"myutil.directoryexists('" + dir.path() + "')", "True"},
      {"myutil.fileexists('" + dir.path() + "')", "False"},
      {"myutil.getfilesize('" + dir.file("a.txt") + "')", "1"},
      {"myutil.getfilesize('" + dir.path() + "')", "0"},
      {"myutil.extractfilepath('c:\\\\x\\\\y.txt')", "c:/x/"},
      {"myutil.extractfilepath('/x/y.txt')", "/x/"},
      {"myutil.extractfiledir('/x/y.txt')", "/x"},
      {"myutil.extractfilename('/x/y.tar.gz')", "y.tar.gz"},
      {"myutil.extractfileext('/x.d/y.tar.gz')", ".gz"},
      {"myutil.extractfileext('/x.d/y')", ""},
      {"myutil.changefileext('/x/y.txt', '.md')", "/x/y.md"},
      {"myutil.getwindowsdir()", "/"},
      {"myutil.getsystemdir()", "/usr/lib/"},
      {"myutil.getprogramfilesDir()", "/opt/"},
      {"myutil.datetimetounix('2026-01-02 03:04:05')", "1767323045"},
      {"myutil.unixtodatetime(1767323045)", "2026-01-02 03:04:05"},
      {"myutil.datetimetounix(myutil.unixtodatetime(4102444800))", "4102444800"},
      {"myutil.datetimetounix('not a date')", "0"},
      {"/^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$/.test(myutil.now())", "True"},
      {"typeof myutil.test()", "undefined"},
      {"[myutil.format.length, myutil.select, window.select.length, myutil.copy.length].join()", "1,,4,3"},
      {"HKEY_LOCAL_MACHINE + ',' + mrYes + ',' + ptZipping + ',' + CSIDL_APPDATA", "2147483650,6,3,26"},
  };
  // Every case starts its own job, so an error in one cannot stop the rest.
  for (const Case& c : cases) EXPECT_EQ(Eval(c.expression), c.expected) << c.expression;
}

TEST(ScriptUtil, FormatFailuresPostARedLineAndGiveTheFormatBack) {
  // Each failing call writes two lines: a red error line naming the format, then the format text
  // itself as its return value.
  UtilRun run(
      "document.writeln(myutil.format('%d', 'a'));"
      "document.writeln(myutil.format('%n'));"
      "document.writeln(myutil.format('%s %s', 'only'));");
  EXPECT_EQ(run.written(), (std::vector<std::string>{
                               "Format '%d' invalid or incompatible with argument, %d", "%d",
                               "No argument for format '%n', %n", "%n",
                               "No argument for format '%s', %s %s", "%s %s"}));
  // all[1] is the first error line (type 1), and all[2] is the returned format, written as an
  // ordinary line (type 0).
  EXPECT_EQ(run.all[1].type, 1);
  EXPECT_EQ(run.all[2].type, 0);
}

TEST(ScriptUtil, AFolderNumberWithoutAFolderEndsTheRun) {
  // The first folder exists, so 'True' is written. The second number has no folder, so the run
  // ends on the error line before 'not reached'.
  UtilRun run("document.writeln(myutil.getspecialfolder(CSIDL_APPDATA) != '');"
              "document.writeln(myutil.getspecialfolder(CSIDL_COOKIES)); document.writeln('not reached');");
  EXPECT_EQ(run.written(), (std::vector<std::string>{"True"}));
  EXPECT_EQ(run.all.back(), (OutputLine{1, "SHGetPathFromIDList failed : invalid pidl"}));
}

TEST(ScriptUtil, CountsFromScriptsAreChecked) {
  // Too long a text is the script's out-of-memory error, caught like any other.
  UtilRun run(
      "try { myutil.randomchar(2000000000); } catch (e) { document.writeln('caught ' + e); }"
      "try { myutil.format('%999999999d', 1); } catch (e) { document.writeln('caught ' + e); }"
      "document.writeln(myutil.copy('abc', -5, 2) + '|' + myutil.del('abc', 0, 2) + '|' + myutil.copy('abc', 2, 2000000000));");
  // Out-of-range counts are clamped instead of failing: copy from -5 keeps ab, del at 0 removes
  // nothing, and a count of two billion stops at the end, giving bc.
  EXPECT_EQ(run.written(), (std::vector<std::string>{"caught out of memory", "caught out of memory", "ab|abc|bc"}));
}

TEST(ScriptUtil, HostileStringMatchesStaysLinear) {
  // 10,000 a's against 2,500 '*a' pairs and a final '*b' give every star thousands of split
  // points. The first match must fail on the missing b, and the second must succeed once b is
  // appended.
  std::string text(10000, 'a');
  std::string pattern;
  for (int i = 0; i < 2500; ++i) pattern += "*a";
  pattern += "*b";
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(Eval("myutil.stringmatches('" + text + "', '" + pattern + "')"), "False");
  EXPECT_EQ(Eval("myutil.stringmatches('" + text + "b', '" + pattern + "')"), "True");
  // Two whole runs, engine start included: quadratic matching took seconds.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST(ScriptUtil, WindowNativesSendTheirMessages) {
  RecordingWindow window;
  // The queues are taken in message order: the two confirms get 6 and 7, then prompt, select,
  // opendialog and selectdirectory take the four answers in turn.
  window.queueConfirm(6);
  window.queueConfirm(7);
  window.queueAnswer("typed");
  window.queueAnswer("2");
  window.queueAnswer("/chosen/file");
  window.queueAnswer("/chosen/folder");
  UtilRun run(
      "window.status = 'busy'; document.writeln(window.status);"
      "window.alert('hello'); window.alert('careful', 1); window.alert('bad', 7);"
      "document.writeln(window.confirm('sure?') + ',' + window.confirm('really?'));"
      "document.writeln(window.prompt('name?', 'def'));"
      "document.writeln(window.select('Pick', 'one of', ['a', 'b', 'c'], 1, 300));"
      "document.writeln(myutil.opendialog('Open', 'c:\\\\in', 'x.txt', 'Text|*.txt', true));"
      "document.writeln(myutil.selectdirectory('Where', '/start', true, false, true));",
      &window);
  // select returns its answer as the number 2. The file and folder dialogs return the text written
  // into result and text1.
  EXPECT_EQ(run.written(), (std::vector<std::string>{"busy", "6,7", "typed", "2", "/chosen/file", "/chosen/folder"}));
  EXPECT_EQ(window.status(), "busy");
  // An alert without a kind is sent as 0.
  EXPECT_EQ(window.alerts(), (std::vector<std::pair<int, std::string>>{{0, "hello"}, {1, "careful"}, {7, "bad"}}));
  EXPECT_EQ(window.prompts(), (std::vector<std::string>{"name?"}));
  // prompt sends no dialog request, so only select and the two dialogs are recorded. The select
  // items arrive joined by '|', and c:\in arrives as c:/in.
  auto requests = window.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].first, kScriptSelect);
  EXPECT_EQ(requests[0].second.text0, "Pick");
  EXPECT_EQ(requests[0].second.text1, "one of");
  EXPECT_EQ(requests[0].second.text2, "a|b|c");
  EXPECT_EQ(requests[0].second.integer0, 1);
  EXPECT_EQ(requests[0].second.integer1, 300);
  EXPECT_EQ(requests[1].first, kScriptOpenDialog);
  EXPECT_EQ(requests[1].second.text1, "c:/in");
  EXPECT_EQ(requests[1].second.text3, "Text|*.txt");
  EXPECT_TRUE(requests[1].second.flag0);
  EXPECT_EQ(requests[2].first, kScriptSelectDirectory);
  EXPECT_TRUE(requests[2].second.flag0);
  EXPECT_FALSE(requests[2].second.flag1);
  EXPECT_TRUE(requests[2].second.flag2);
}

// The host's balloon service as the manager would find it.
class FakeBalloon : public IballoonPlugin_V1 {
public:
  // One record per ShowAtControl call, holding the title and timeout that were set last and the
  // thread the call came from.
  struct Shown {
    std::string text, title;
    std::uint8_t icon;
    std::int32_t timeout;
    std::thread::id thread;
  };
  // Hands out this object only for the balloon interface id, counting one reference. Any other id
  // gets 1 and no pointer.
  std::int32_t QueryInterface(const TGUID& iid, void** object) noexcept override {
    if (!(iid == IballoonPlugin_V1::IID)) return 1;
    ++refs;
    *object = static_cast<IballoonPlugin_V1*>(this);
    return 0;
  }
  // The counts are kept without deleting anything, so a test can check at the end that every
  // reference taken was released.
  std::int32_t AddRef() noexcept override { return ++refs; }
  std::int32_t Release() noexcept override { return --refs; }
  // The title and timeout are read at the time of the call, so each record shows what was set just
  // before that show.
  std::int32_t ShowAtControl(const char* text, QWidget*, std::uint8_t icon) noexcept override {
    shown.push_back({text, title, icon, timeout, std::this_thread::get_id()});
    return 0;
  }
  // The other show and tray entry points return 1 and record nothing.
  std::int32_t ShowAtPoint(const char*, std::int32_t, std::int32_t, std::uint8_t) noexcept override { return 1; }
  std::int32_t IsShowing() noexcept override { return 1; }
  std::int32_t SetTimeout(std::int32_t ms) noexcept override {
    timeout = ms;
    return 0;
  }
  std::int32_t SetTitle(const char* t) noexcept override {
    title = t;
    return 0;
  }
  std::int32_t ShowTrayBalloon(const char*, const char*, std::uint8_t, std::int32_t) noexcept override { return 1; }
  std::int32_t HideTrayBalloon() noexcept override { return 1; }

  IUnknown* host() { return this; }

  std::vector<Shown> shown;
  std::string title;
  std::int32_t timeout = 0;
  int refs = 0;
};

TEST(ScriptUtil, BalloonIsShownOnTheWindowThread) {
  FakeBalloon balloon;
  // SetTarget is a static setting, so it is cleared again before the fake goes out of scope.
  ScriptBalloon::SetTarget(balloon.host(), nullptr);
  RecordingWindow window;
  UtilRun run(
      "myutil.showstatusballon('one', 'T1', 0, 1000); myutil.showstatusballon('two', 'T2', 1, 2000);"
      "myutil.showstatusballon('three', 'T3', 5, 3000);",
      &window);
  ScriptBalloon::SetTarget(nullptr, nullptr);
  ASSERT_EQ(balloon.shown.size(), 3u);
  // Kinds 0, 1 and 5 arrive as icons 1, 2 and 3. Each show's timeout is 1000, 2000 or 3000, set
  // just before the show and recorded with it.
  const std::uint8_t icons[] = {1, 2, 3};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(balloon.shown[i].icon, icons[i]);
    // Every show must come from the window's receiver thread, not from the job's thread.
    EXPECT_EQ(balloon.shown[i].thread, window.thread());
    EXPECT_EQ(balloon.shown[i].timeout, 1000 * (i + 1));
  }
  EXPECT_EQ(balloon.shown[1].text, "two");
  EXPECT_EQ(balloon.shown[1].title, "T2");
  // Zero means every reference taken through QueryInterface or AddRef was released.
  EXPECT_EQ(balloon.refs, 0);
}

TEST(ScriptUtil, AScriptReadForTheListWritesAndStartsNothing) {
  test::TempDir dir;
  test::TempDir home;
  test::ScopedEnv env("MIRVANEL_HOME", home.path().c_str());
  test::WriteFile(dir.file("keep.txt"), "keep");
  FakeBalloon balloon;
  ScriptBalloon::SetTarget(balloon.host(), nullptr);
  RecordingWindow listWindow;
  // The engine is made directly with the list window's target and no job, as when scripts are only
  // read for a list.
  auto engine = UtilSetup().createEngine(listWindow.target().get(), nullptr);
  ASSERT_TRUE(engine);
  auto start = std::chrono::steady_clock::now();
  // Each call here would change files or the registry, start a program, wait five seconds or show
  // a balloon or alert in a job run. Here each must do nothing, and only the final writeln may
  // post a line.
  ASSERT_TRUE(engine->Evaluate(
      "myutil.forcedirectories('" + dir.file("new/deep") + "');"
      "myutil.deletefile('" + dir.file("keep.txt") + "');"
      "myutil.copyfile('" + dir.file("keep.txt") + "', '" + dir.file("copy.txt") + "');"
      "myutil.regsetstring(HKEY_CURRENT_USER, 'software\\\\x\\\\v', 'no');"
      "var z = myutil.newzip(); z.zipfile = '" + dir.file("z.zip") + "'; z.addtozipfile('" + dir.file("keep.txt") + "', 'k');"
      "z.gzip_compress('" + dir.file("keep.txt") + "', '" + dir.file("k.gz") + "', 6);"
      "myutil.winexecandwait32('touch " + dir.file("ran") + "');"
      "myutil.shellexecute('open', '/usr/bin/touch', '" + dir.file("ran2") + "', '', 1);"
      "myutil.showstatusballon('x', 'y', 0, 100); myutil.sleep(5000); window.alert('no');"
      "document.writeln('read');"));
  ScriptBalloon::SetTarget(nullptr, nullptr);
  engine.reset();
  // Staying under 3 seconds shows that sleep(5000) returned without waiting.
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  EXPECT_EQ(listWindow.lines(), (std::vector<OutputLine>{{0, "read"}}));
  EXPECT_TRUE(listWindow.alerts().empty());
  EXPECT_TRUE(balloon.shown.empty());
  std::set<std::string> names;
  // keep.txt must still exist although deletefile named it, and no folder, copy, archive, gzip
  // file or touched file may appear.
  for (const auto& e : std::filesystem::directory_iterator(dir.path())) names.insert(e.path().filename());
  EXPECT_EQ(names, (std::set<std::string>{"keep.txt"}));
  EXPECT_FALSE(RegistryStore(RegRoot::CurrentUser).KeyExists("software\\x"));
}

TEST(ScriptUtil, RegistryFunctionsUseTheProgramsStore) {
  test::TempDir home;
  test::ScopedEnv env("MIRVANEL_HOME", home.path().c_str());
  UtilRun run(
      "var p = 'software\\\\mirvanel\\\\test\\\\';"
      "document.writeln([myutil.regsetstring(HKEY_CURRENT_USER, p + 'name', '값'),"
      " myutil.regsetdword(HKEY_CURRENT_USER, p + 'count', -7),"
      " myutil.reggetstring(HKEY_CURRENT_USER, p + 'name'), myutil.reggetdword(HKEY_CURRENT_USER, p + 'count'),"
      " myutil.reggetdword(HKEY_CURRENT_USER, p + 'name'), myutil.reggetstring(HKEY_LOCAL_MACHINE, p + 'name'),"
      " myutil.regvalueexists(HKEY_CURRENT_USER, p + 'count'), myutil.regkeyexists(HKEY_CURRENT_USER, p + 'x'),"
      " myutil.regsetstring(5, p + 'bad', 'x'), myutil.regdelvalue(HKEY_CURRENT_USER, p + 'count'),"
      " myutil.regvalueexists(HKEY_CURRENT_USER, p + 'count')].join());"
      "myutil.regdelvalue(HKEY_CURRENT_USER, p + 'name');"
      "document.writeln(myutil.regdelkey(HKEY_CURRENT_USER, 'software\\\\mirvanel\\\\test') + ',' +"
      " myutil.regkeyexists(HKEY_CURRENT_USER, p + 'x'));"
      "myutil.regsetstring(HKEY_LOCAL_MACHINE, 'SOFTWARE\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\ProgramFilesDir', 'C:\\\\Programs');"
      "document.writeln(myutil.getprogramfilesDir());");
  // A negative DWORD reads back as -7, a DWORD read of a string gives 0, the other root has no
  // such string, and root 5 is refused with false. Setting ProgramFilesDir changes what
  // getprogramfilesDir gives: C:\Programs becomes C:/Programs/.
  EXPECT_EQ(run.written(), (std::vector<std::string>{"true,true,값,-7,0,,true,true,false,true,false", "true,false",
                                                     "C:/Programs/"}));
  std::string value;
  // Reading the value through the C++ helpers shows that scripts and the program use the same
  // store.
  EXPECT_TRUE(ReadRegString(RegRoot::LocalMachine, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\ProgramFilesDir", value));
}

TEST(ScriptUtil, MoveNeverReplacesAndCopyOntoItselfKeepsTheBytes) {
  test::TempDir dir;
  test::WriteFile(dir.file("a"), "alpha");
  test::WriteFile(dir.file("b"), "beta");
  // a-link is a hard link to a, so copying a onto it copies a file onto itself under another name.
  ASSERT_EQ(::link(dir.file("a").c_str(), dir.file("a-link").c_str()), 0);
  UtilRun run("document.writeln([myutil.movefile('" + dir.file("a") + "', '" + dir.file("b") + "'),"
              " myutil.copyfile('" + dir.file("a") + "', '" + dir.file("a") + "'),"
              " myutil.copyfile('" + dir.file("a") + "', '" + dir.file("a-link") + "'),"
              " myutil.copyfile('" + dir.file("a") + "', '" + dir.file("b") + "', true),"
              " myutil.copyfile('" + dir.file("a") + "', '" + dir.file("c") + "'),"
              " myutil.movefile('" + dir.file("c") + "', '" + dir.file("d") + "'),"
              " myutil.copyfile('" + dir.file("a") + "', '" + dir.file("b") + "')].join());");
  // Moving onto the existing b fails, copying a onto itself or its link fails, and copying with
  // true onto b fails. Copying to c, moving c to d and a plain copy onto b succeed.
  EXPECT_EQ(run.written(), (std::vector<std::string>{"false,false,false,false,true,true,true"}));
  EXPECT_EQ(test::ReadFile(dir.file("a")), "alpha");
  EXPECT_EQ(test::ReadFile(dir.file("a-link")), "alpha");
  EXPECT_EQ(test::ReadFile(dir.file("b")), "alpha");
  EXPECT_EQ(test::ReadFile(dir.file("d")), "alpha");
  EXPECT_FALSE(std::filesystem::exists(dir.file("c")));
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++count;
  // Exactly a, a-link, b and d remain. c was moved away.
  EXPECT_EQ(count, 4u);  // no temporary file left behind
}

TEST(ScriptUtil, NestedSearchesWalkATreeExactly) {
  test::TempDir dir;
  std::filesystem::create_directories(dir.file("one/two"));
  std::filesystem::create_directories(dir.file("three"));
  test::WriteFile(dir.file("top.txt"), "12345");
  test::WriteFile(dir.file("one/a.txt"), "1");
  test::WriteFile(dir.file("one/b.dat"), "");
  test::WriteFile(dir.file("one/two/c.txt"), "123");
  // walk recurses while the outer search is still open, so each filefindfirst object must keep its
  // own position. The folders are joined with a backslash, which the search accepts as a
  // separator.
  UtilRun run(
      "var out = [];"
      "function walk(folder, prefix) {"
      "  var s = myutil.filefindfirst(folder + '*.*');"
      "  while (s.result) {"
      "    if (s.isdir) { out.push(prefix + s.name + '/'); walk(folder + s.name + '\\\\', prefix + s.name + '/'); }"
      "    else out.push(prefix + s.name + ':' + s.size);"
      "    s.next();"
      "  }"
      "  s.close();"
      "}"
      "walk('" + dir.path() + "/', '');"
      "out.sort(); document.writeln(out.join(' '));"
      "var t = myutil.filefindfirst('" + dir.path() + "/one/*.t?t');"
      "document.writeln(t.name + ',' + t.next() + ',' + t.result + ',' + (Math.abs(t.unixtime - myutil.datetimetounix(myutil.now())) < 600));");
  // '*.*' also lists one, two and three, which have no dot. In one, '*.t?t' matches only a.txt, so
  // next() gives false and result turns false. The time only has to lie within ten minutes of now.
  EXPECT_EQ(run.written(), (std::vector<std::string>{
                               "one/ one/a.txt:1 one/b.dat:0 one/two/ one/two/c.txt:3 three/ top.txt:5",
                               "a.txt,false,false,true"}));
}

TEST(ScriptUtil, StopEndsWaitingNativesAtOnce) {
  // Each wait gets a fresh window and job. Seeing 'waiting' makes the window press Stop while the
  // native is waiting, so 'after' is never written.
  for (std::string wait : {"myutil.sleep(60000);", "document.writeln(myutil.winexecandwait32('sleep 60'));"}) {
    RecordingWindow window;
    window.stopOnLine("waiting");
    auto start = std::chrono::steady_clock::now();
    UtilRun run("document.writeln('waiting');" + wait + "document.writeln('after');", &window);
    EXPECT_TRUE(run.finished);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << wait;
    // Both kinds of wait must return at once, and the last line must be the job's stop message
    // rather than any output of the script.
    EXPECT_EQ(run.all.back(), (OutputLine{1, "중지 하였습니다."})) << wait;
  }
}

TEST(ScriptUtil, ProgramsRunWithoutAShell) {
  test::TempDir dir;
  std::string longArg(200, 'x');  // two of them: a command line beyond 255
  // sh -c "exit 3" yields 3, and a quoted "a b" stays one argument. A missing program gives -1.
  // 'x;touch' names one file, not a second command.
  UtilRun run("document.writeln(myutil.winexecandwait32('sh -c \"exit 3\"') + ',' +"
              " myutil.winexecandwait32('touch \"" + dir.file("a b") + "\" " + dir.file(longArg) + " " + dir.file(longArg + "y") + "') + ',' +"
              " myutil.winexecandwait32('no-such-program-here') + ',' +"
              " myutil.winexecandwait32('touch " + dir.file("x;touch") + " " + dir.file("y") + "'));"
              "document.writeln(myutil.shellexecute('open', '" + dir.file("missing") + "', '', '', 1) + ',' +"
              " (myutil.shellexecute('open', '/usr/bin/touch', 'made', '" + dir.path() + "', 1) > 32));");
  // shellexecute on a missing file gives 2. Success is any value above 32, and the fourth argument
  // is the folder in which 'made' is created.
  EXPECT_EQ(run.written(), (std::vector<std::string>{"3,0,-1,0", "2,true"}));
  EXPECT_TRUE(std::filesystem::exists(dir.file("a b")));
  EXPECT_TRUE(std::filesystem::exists(dir.file(longArg)));
  EXPECT_TRUE(std::filesystem::exists(dir.file(longArg + "y")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("x;touch")));
  // shellexecute does not wait for the program, so the test polls for up to two seconds, 200 times
  // 10 ms.
  for (int i = 0; i < 200 && !std::filesystem::exists(dir.file("made")); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(std::filesystem::exists(dir.file("made")));
}

}  // namespace
