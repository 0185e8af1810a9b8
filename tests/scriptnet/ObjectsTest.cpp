// The objects scripts make: files in every mode, pictures of each kind the
// reader knows (and the ones it must refuse), the check-box list with the
// window's answer, the XML parser over the host's service, and that none of
// them is made outside a run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <deque>
#include <mutex>
#include <thread>

#include "common/RefCount.h"
#include "plugin/javascript/core/ScriptNetObjects.h"
#include "plugin/javascript/core/TImageInfo.h"
#include "plugin/javascript/core/Tjob.h"
#include "tests/scriptnet/FakeScriptHost.h"
#include "tests/scriptnet/ScriptRun.h"
#include "tests/support/TestSupport.h"

using namespace mirvanel;
using test::InitScript;
using test::kDone;
using test::kStopped;
using test::Quoted;
using test::ScriptRun;

namespace {

// Runs scripts that make the objects offered by myutil and window through the test factories, with
// FakeScriptHost as the host and an optional intercept answering window messages. B, Le16 and Le32
// build test bytes, the last two in little-endian order. The tests cover picture sniffing over
// JPEG, GIF, PNG and BMP headers, 64-bit picture sizes, and file reads and writes in several open
// modes with capped huge reads. They also cover the check-box list shown through a window message,
// the XML parser taken from the host's service through FakeParser, the thread the host is asked
// on, and that each factory gives null outside a run.
std::string B(std::initializer_list<int> bytes) {
  std::string s;
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

// Low byte first; for example, 70000 = 0x00011170 becomes 0x70, 0x11, 0x01, 0x00.
std::string Le32(std::uint32_t v) { return B({int(v & 255), int(v >> 8 & 255), int(v >> 16 & 255), int(v >> 24)}); }
std::string Le16(std::uint16_t v) { return B({v & 255, v >> 8}); }

class Objects : public ::testing::Test {
protected:
  test::TempDir dir;
  test::FakeScriptHost host;

  // intercept, when set, answers window messages sent during the run, as the list view and thread
  // tests do.
  std::vector<test::OutputLine> Run(const std::string& body, decltype(ScriptRun::intercept) intercept = {}) {
    ScriptRun run;
    run.host = &host;
    run.setup.addGlobals = [](TJSEngine& engine) { return test::AddTestFactories(engine); };
    run.intercept = std::move(intercept);
    return run.Run(InitScript(body));
  }
  std::vector<std::string> Written(const std::string& body, decltype(ScriptRun::intercept) intercept = {}) {
    auto lines = Run(body, std::move(intercept));
    EXPECT_EQ(lines.back().text, kDone);
    return ScriptRun::Written(lines);
  }
};

TEST_F(Objects, PicturesOfEveryKindTheReaderKnows) {
  // The APP0 length 0x10 = 16 counts its own two length bytes plus the 14 'J' bytes, so the next
  // marker follows directly.
  const std::string jpegHead = B({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10}) + std::string(14, 'J');
  const std::string bmpHead = "BM" + std::string(12, '\0');
  struct Case {
    const char* name;
    std::string bytes;
    bool recognised;
    int width, height;
    const char* mime;
  } cases[] = {
      {"baseline jpeg", jpegHead + B({0xFF, 0xC0, 0x00, 0x11, 0x08, 0x01, 0x2C, 0x02, 0x58}) + std::string(9, 0), true,
       600, 300, "image/jpeg"},
      {"jpeg with restart markers", jpegHead + B({0xFF, 0xD0, 0xC1, 0, 17, 8, 0, 2, 0, 3}), true, 3, 2,
       "image/jpeg"},
      {"progressive jpeg", jpegHead + B({0xFF, 0xC2, 0x00, 0x11, 0x08, 0x01, 0x2C, 0x02, 0x58}), false, 0, 0, ""},
      {"zero-length segment", B({0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x00}) + std::string(64, 0), false, 0, 0, ""},
      {"jpeg cut short", jpegHead + B({0xFF, 0xC0, 0x00}), false, 0, 0, ""},
      {"gif with colour table",
       "GIF89a" + Le16(10) + Le16(20) + B({0x82, 0, 0}) + std::string(24, ',') + "!" + "," + Le16(0) + Le16(0) +
           Le16(7) + Le16(9) + B({0, 2}),
       true, 7, 9, "image/gif"},
      {"gif without colour table", "GIF87a" + Le16(10) + Le16(20) + B({0x00, 0, 0}) + "," + std::string(4, 0) +
                                        Le16(11) + Le16(12) + B({0, 2}), true, 11, 12, "image/gif"},
      {"png", B({0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13}) + "IHDR" + B({0, 1, 0x01, 0x02, 0, 0, 0x03, 0x04}),
       true, 0x0102, 0x0304, "image/png"},
      {"bmp core header", bmpHead + Le32(12) + Le16(31) + Le16(17) + std::string(8, 0), true, 31, 17, "image/bmp"},
      {"bmp info header", bmpHead + Le32(40) + Le32(640) + Le32(480) + std::string(24, 0), true, 640, 480,
       "image/bmp"},
      {"bmp 70000 wide", bmpHead + Le32(124) + Le32(70000) + Le32(5) + std::string(24, 0), true, 4464, 5, "image/bmp"},
      {"bmp unknown header", bmpHead + Le32(64) + Le32(640) + Le32(480), false, 0, 0, ""},
      {"text", "hello, world", false, 0, 0, ""},
  };
  // One script loads every case in turn, so the output has one line per case in case order.
  std::string script;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    test::WriteFile(dir.file(std::to_string(i)), cases[i].bytes);
    script += "var im = myutil.newimage(); var ok = im.loadimagefile(" + Quoted(dir.file(std::to_string(i))) +
              ");\ndocument.writeln(ok + ',' + im.width + ',' + im.height + ',' + im.mimetype + ',' + im.size);\n";
  }
  auto out = Written(script);
  ASSERT_EQ(out.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // size is the file's byte count even for refused pictures; for example, "text" gives
    // false,0,0,,12.
    EXPECT_EQ(out[i], std::string(c.recognised ? "true" : "false") + "," + std::to_string(c.width) + "," +
                          std::to_string(c.height) + "," + c.mime + "," + std::to_string(c.bytes.size()))
        << c.name;
  }
}

TEST_F(Objects, PictureSizeIsSixtyFourBit) {
  const std::string path = dir.file("big.png");
  // PNG stores width and height big-endian; here 9 by 8.
  test::WriteFile(path, B({0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13}) + "IHDR" + B({0, 0, 0, 9, 0, 0, 0, 8}));
  // Extends the file sparsely to 5 × 2^30 = 5368709120 bytes, beyond 32 bits, to check that the
  // reported size does not wrap.
  ASSERT_EQ(truncate(path.c_str(), 5LL << 30), 0);
  TImageInfo info;
  EXPECT_TRUE(info.Load(path));
  EXPECT_EQ(info.size, 5LL << 30);
  EXPECT_EQ(info.Extension(), ".png");
  EXPECT_FALSE(info.Load(dir.file("missing")));
}

TEST_F(Objects, FilesInEveryMode) {
  const std::string path = Quoted(dir.file("f.txt"));
  test::WriteFile(dir.file("f.txt"), "0123456789");
  auto out = Written(
      "var f = myutil.newfile();\n"
      "document.writeln(f.write('x') + ',' + f.size + ',' + f.read(3));\n"
      // open for writing keeps the bytes it does not overwrite
      "f.fileopen(" + path + ", 1); f.position = 2; document.writeln(f.write('AB') + ',' + f.size);\n"
      "f.fileopen(" + path + ", 0); document.writeln(f.read(4) + ',' + f.position + ',' + f.write('z'));\n"
      "f.position = 8; document.writeln(f.read(100) + ',' + f.read(1) + ',' + typeof f.read(1));\n"
      "f.fileopen(" + path + ", 2 | 0x40); f.size = -1; f.size = 4; document.writeln(f.size + ',' + f.read(9));\n"
      "f.fileopen(" + path + ", 65535); document.writeln(f.size + ',' + f.write('한글') + ',' + f.size);\n"
      "var bytes = ''; for (var i = 0; i < 256; i++) bytes += String.fromCharCode(i);\n"
      "f.size = 0; document.writeln(f.writebin(bytes) + ',' + f.size);\n"
      "f.position = 0; var back = f.readbin(1000); document.writeln((back == bytes) + ',' + back.length);\n"
      "f.position = 0; var b64 = f.read64(3); document.writeln(b64 + ',' + f.write64('!!') + ',' + f.write64('QUJD'));\n"
      "f.position = 3; document.writeln(f.read(3));\n"
      "f.close(); document.writeln(f.write('x') + ',' + f.writebin('x') + ',' + f.write64('QUJD') + ',' + f.size);\n");
  // Before fileopen every call fails. Mode 0 refuses writes. Reading at the end gives undefined.
  // Mode 65535 opens with size 0, and '한글' is 6 bytes as UTF-8. write64 rejects '!!' but writes
  // 'QUJD' as ABC at position 3, which read(3) then returns. After close, every write fails and
  // size reads 0.
  EXPECT_EQ(out, (std::vector<std::string>{"false,0,undefined", "true,10", "01AB,4,false", "89,undefined,undefined",
                                           "4,undefined", "0,true,6", "true,256", "true,256", "AAEC,false,true", "ABC",
                                           "false,false,false,0"}));
}

// A count far beyond the file reads what is there, and never more than
// 64 MiB at once however large the file.
TEST_F(Objects, HugeReadCountsReadWhatIsThereUpToTheCap) {
  // Four bytes including NUL and 0xFF, so the read results show no truncation at zero and no sign
  // trouble at 255.
  test::WriteFile(dir.file("small.bin"), std::string("ab\0\xFF", 4));
  test::WriteFile(dir.file("sparse.bin"), "");
  // 3 × 2^30 bytes of zeros, larger than the 64 MiB cap.
  ASSERT_EQ(truncate(dir.file("sparse.bin").c_str(), 3LL << 30), 0);
  auto out = Written(
      "var f = myutil.newfile(); f.fileopen(" + Quoted(dir.file("small.bin")) + ", 0);\n"
      "var r = []; var bin = f.readbin(3221225472); r.push(bin.length, bin.charCodeAt(3), f.position);\n"
      "f.position = 0; r.push(f.read64(3221225472)); f.position = 0; r.push(f.read(3221225472).length);\n"
      "f.position = 0; r.push(f.read(4294967296 * 4096).length, typeof f.read(3221225472));\n"
      "document.writeln(r.join());\n"
      "f.fileopen(" + Quoted(dir.file("sparse.bin")) + ", 0);\n"
      "document.writeln(f.readbin(3221225472).length + ',' + f.position + ',' + f.read64(3).length);\n"
      "f.close();\n");
  // The small file gives all 4 bytes and leaves position at 4. The sparse file gives exactly 64 <<
  // 20 = 67108864 bytes, and position moves by the same amount.
  EXPECT_EQ(out, (std::vector<std::string>{"4,255,4,YWIA/w==,4,4,undefined",
                                           std::to_string(64 << 20) + "," + std::to_string(64 << 20) + ",4"}));
}

// The error must end the run, so 'after' is never written and the last line is the error.
TEST_F(Objects, AFileThatCannotBeOpenedEndsTheRun) {
  auto lines = Run("var f = myutil.newfile(); f.fileopen(" + Quoted(dir.file("none/x")) +
                   ", 0); document.writeln('after');");
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.back().type, wterror);
  EXPECT_NE(lines.back().text.find("Cannot open file"), std::string::npos) << lines.back().text;
  EXPECT_NE(lines[lines.size() - 2].text, "after");
}

TEST_F(Objects, ListViewShowsThroughTheWindowAndTakesItsCheckMarks) {
  TDialogRequest seen;
  std::vector<TJSlistview::Row> rows;
  std::vector<TJSlistview::Column> columns;
  // wParam points to the dialog request and lParam to the list. Unchecking row 0 and checking row
  // 2 shows the script reading the window's answer; the result is 0 only when the title is "취소".
  auto window = [&](unsigned message, WParam wParam, LParam lParam, LResult& result) {
    if (message != kScriptListView) return false;
    seen = *reinterpret_cast<TDialogRequest*>(wParam);
    auto* list = reinterpret_cast<TJSlistview*>(lParam);
    rows = list->rows;
    columns = list->columns;
    list->rows[0].checked = false;
    list->rows[2].checked = true;
    result = seen.text0 == "취소" ? 0 : 1;
    return true;
  };
  auto out = Written(
      "var l = window.newlistview(); l.headeradd('이름', 120); l.headeradd('크기', 60);\n"
      "l.add('가', 'a1', 'a2', true); l.add('나', 'b1', 'b2', false); l.add('다', 'c1', 'c2', 0);\n"
      "document.writeln(l.checked(0) + ',' + l.checked(2) + ',' + l.checked(-1) + ',' + l.checked(3));\n"
      "document.writeln(l.show('목록', '고르세요', 300, 200));\n"
      "document.writeln(l.checked(0) + ',' + l.checked(2));\n"
      "document.writeln(l.show('취소'));\n"
      "l.clear(); l.headerclear(); document.writeln(l.checked(0));\n",
      window);
  // Out-of-range indexes -1 and 3 read as unchecked, and a 0 passed to add counts as unchecked.
  // After clear, row 0 no longer exists.
  EXPECT_EQ(out, (std::vector<std::string>{"true,false,false,false", "True", "false,true", "False", "False"}));
  // seen holds the last request, the one-argument show, so width and height fall back to the
  // list's defaults.
  EXPECT_EQ(seen.text0, "취소");
  EXPECT_EQ(seen.integer0, TJSlistview::kDefaultWidth);
  EXPECT_EQ(seen.integer1, TJSlistview::kDefaultHeight);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1].caption + rows[1].sub1 + rows[1].sub2, "나b1b2");
  ASSERT_EQ(columns.size(), 2u);
  EXPECT_EQ(columns[1].caption, "크기");
  EXPECT_EQ(columns[1].width, 60);
}

// A parser service that hands out the parts it was given, one per Scan.
class FakeParser final : public IXMLParsePlugin_V1 {
public:
  // type, name and content are what GetCurPartType, GetCurName and GetCurContent return while this
  // part is current.
  struct Part {
    int type;
    std::string name, content;
  };
  std::deque<Part> parts;
  // Set by the factory right after new; it must outlive the parser, since every Load and
  // SetEncoding call writes to it.
  std::vector<std::string>* calls;

  std::int32_t QueryInterface(const TGUID&, void** object) noexcept override {
    *object = nullptr;
    return 1;
  }
  std::int32_t AddRef() noexcept override { return refs_.add(); }
  // The object is made with new in the host's factory and deletes itself when the last reference
  // goes.
  std::int32_t Release() noexcept override {
    std::int32_t left = refs_.drop();
    if (left == 0) delete this;
    return left;
  }
  // Always fails, so the script sees false and no parts.
  std::int32_t LoadFromFile(const char* name) noexcept override {
    calls->push_back(std::string("file:") + name);
    return 1;
  }
  std::int32_t LoadFromString(const char* xml) noexcept override {
    calls->push_back(std::string("string:") + xml);
    parts = {{1, "xml", "version=\"1.0\""}, {5, "글", ""}, {8, "", "본문"}, {7, "글", ""}};
    return 0;
  }
  std::int32_t SetEncoding(std::uint8_t flag) noexcept override {
    calls->push_back("encoding:" + std::to_string(flag));
    return 0;
  }
  // Returns 1 once the parts run out, which ends the script's setscan loop; before any Scan,
  // current_ is empty and the getters give 0 or "".
  std::int32_t Scan() noexcept override {
    if (parts.empty()) return 1;
    current_ = {parts.front()};
    parts.pop_front();
    return 0;
  }
  std::int32_t GetCurPartType() noexcept override { return current_.empty() ? 0 : current_[0].type; }
  std::int32_t GetCurName(const char** text) noexcept override {
    *text = current_.empty() ? "" : current_[0].name.c_str();
    return 0;
  }
  std::int32_t GetCurContent(const char** text) noexcept override {
    *text = current_.empty() ? "" : current_[0].content.c_str();
    return 0;
  }

private:
  RefCount refs_;
  // Holds at most one part and stays empty until the first successful Scan.
  std::vector<Part> current_;
};

TEST_F(Objects, XmlParserGoesThroughTheHostsService) {
  std::vector<std::string> calls;
  host.makeParser = [&] {
    auto* p = new FakeParser;
    p->calls = &calls;
    return static_cast<IXMLParsePlugin_V1*>(p);
  };
  auto out = Written(
      "var x = myutil.newxmlparser(); x.setencoding(); x.setencoding(false);\n"
      "document.writeln(x.loadfromfile('a.xml') + ',' + x.getcurparttype());\n"
      "document.writeln(x.loadfromstring('<글>본문</글>'));\n"
      "while (x.setscan()) document.writeln(x.getcurparttype() + ':' + x.getcurname() + ':' + x.getcurcontent());\n");
  EXPECT_EQ(out, (std::vector<std::string>{"false,0", "True", "1:xml:version=\"1.0\"", "5:글:", "8::본문", "7:글:"}));
  // setencoding with no argument passes 1 and with false passes 0; all four calls arrive in script
  // order.
  EXPECT_EQ(calls, (std::vector<std::string>{"encoding:1", "encoding:0", "file:a.xml", "string:<글>본문</글>"}));

  // Without a factory the host refuses the service, and newxmlparser gives null.
  host.makeParser = nullptr;
  out = Written("document.writeln(myutil.newxmlparser() === null);");
  EXPECT_EQ(out, std::vector<std::string>{"True"});
}

TEST_F(Objects, TheHostIsAskedOnTheWindowsThread) {
  std::vector<std::string> calls;
  host.apiUrl = "http://blog.example/api";
  host.makeParser = [&] {
    auto* p = new FakeParser;
    p->calls = &calls;
    return static_cast<IXMLParsePlugin_V1*>(p);
  };
  std::mutex mutex;
  std::vector<std::pair<std::string, std::thread::id>> asked;
  host.onAsk = [&](const char* what) {
    std::lock_guard lock(mutex);
    asked.emplace_back(what, std::this_thread::get_id());
  };
  std::thread::id windowThread;
  auto window = [&](unsigned message, WParam wParam, LParam, LResult&) {
    if (message != kScriptRunOnWindowThread) return false;
    // Runs the function passed in wParam on a fresh thread and records its id, so any host call
    // made through this message can be told apart from the test's own thread.
    std::thread t([&] { (*reinterpret_cast<const std::function<void()>*>(wParam))(); });
    windowThread = t.get_id();
    t.join();
    return true;
  };
  auto out = Written("document.writeln(blog.logined + ',' + (myutil.newxmlparser() !== null));", window);
  EXPECT_EQ(out, std::vector<std::string>{"1,true"});
  std::lock_guard lock(mutex);
  // The host is asked three times in all: once on the test's thread when the job is made, then
  // once each for GetApiUrl and QueryInterface on the window thread.
  ASSERT_EQ(asked.size(), 3u);  // the blog service when the job was made, then the two the script needs
  EXPECT_EQ(asked[0].second, std::this_thread::get_id());
  EXPECT_EQ(asked[1], std::make_pair(std::string("GetApiUrl"), windowThread));
  EXPECT_EQ(asked[2], std::make_pair(std::string("QueryInterface"), windowThread));
}

// Without a running job, every factory, including window.newlistview, must give null.
TEST_F(Objects, NothingIsMadeOutsideARun) {
  TJSEngine engine;
  ASSERT_TRUE(engine.ok());
  ASSERT_TRUE(test::AddTestFactories(engine));
  ASSERT_TRUE(engine.Evaluate("var made = [myutil.newfile(), myutil.newftp(), myutil.newxmlparser(), "
                              "myutil.newimage(), window.newlistview()].filter(function(o) { return o !== null; });"));
  ASSERT_TRUE(engine.Evaluate("if (made.length !== 0) throw new Error('made ' + made.length);"));
}

}  // namespace
