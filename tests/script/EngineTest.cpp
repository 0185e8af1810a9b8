// The engine alone: wrappers kept across garbage collections, error reports,
// the natives' text rule, one engine per thread.
#include <gtest/gtest.h>

#include <js/GCAPI.h>

#include <thread>

#include "plugin/javascript/core/JSConvert.h"
#include "plugin/javascript/core/ScriptSetup.h"
#include "plugin/javascript/core/TJSBoolean.h"
#include "plugin/javascript/core/TJSDouble.h"
#include "plugin/javascript/core/TJSEngine.h"
#include "plugin/javascript/core/TJSFunction.h"
#include "plugin/javascript/core/TJSInteger.h"
#include "plugin/javascript/core/TJSLibrary.h"
#include "plugin/javascript/core/TJSObject.h"
#include "plugin/javascript/core/TJSString.h"
#include "tests/script/ScriptTestSupport.h"

using namespace mirvanel;
using mirvanel::test::RecordingWindow;

namespace {

class EngineTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The engine reports `writeln` output and errors to the recording window.
    engine = ScriptSetup().createEngine(window.target().get(), nullptr);
    ASSERT_TRUE(engine);
  }
  std::string show(const std::string& expr) {
    if (!engine->Evaluate("document.writeln(String((" + expr + ")));")) return "<failed>";
    return window.lastLine().text;
  }
  // Runs a full garbage collection, so values that only the wrappers hold must survive it.
  void collect() { JS_GC(engine->context()); }

  RecordingWindow window;
  std::unique_ptr<TJSEngine> engine;
};

TEST_F(EngineTest, WrappersPublishAndSurviveCollections) {
  // Each wrapper publishes a global name with its value; `n` is published inside `child`. Pointers
  // are kept only for the wrappers that are changed or deleted later.
  auto* greeting = new TJSString(*engine, "안녕", "greeting");
  auto* answer = new TJSInteger(*engine, 41, "answer");
  new TJSDouble(*engine, 0.25, "quarter");
  new TJSBoolean(*engine, true, "yes");
  auto* child = new TJSObject(*engine, nullptr, "child");
  new TJSInteger(*engine, 7, "n", child);
  collect();
  // Fills the heap with 20000 throwaway objects so that the next collection has garbage to reclaim
  // around the wrapped values.
  ASSERT_TRUE(engine->Evaluate("var junk = []; for (var k = 0; k < 20000; k++) junk.push({k: k, s: 'x' + k}); junk = null;"));
  collect();
  // The chain concatenates as text: "안녕" + 41 + 0.25 + true + 7 gives the expected string.
  EXPECT_EQ(show("greeting + answer + quarter + yes + child.n"), "안녕410.25true7");

  // The script sees a `set` value the next time it reads the name.
  answer->set(42);
  greeting->set("hi");
  EXPECT_EQ(show("greeting + answer"), "hi42");
  // Deleting a wrapper removes its global name.
  delete greeting;
  EXPECT_EQ(show("typeof greeting"), "undefined");

  ASSERT_TRUE(engine->Evaluate("function add(a, b) { return a + b; } var box = {v: 3, t: 'text', o: {p: 1}};"));
  TJSFunction* add = engine->global()->GetFunction("add");
  ASSERT_NE(add, nullptr);
  TJSObject* box = engine->global()->getObject("box");
  ASSERT_NE(box, nullptr);
  collect();
  // With the script's own references gone, only the wrappers from `GetFunction` and `getObject`
  // hold the function and the object through the next collection.
  ASSERT_TRUE(engine->Evaluate("box = null; add = null;"));  // the wrappers keep them alive
  collect();

  JS::RootedValue result(engine->context());
  // Each wrapper passes its value, 42 + 42 = 84.
  ASSERT_TRUE(add->call({answer, answer}, &result));
  EXPECT_EQ(result.toNumber(), 84);
  // 42 + null is 42 in JavaScript.
  ASSERT_TRUE(add->call({answer, nullptr}, &result));  // an empty slot passes null
  EXPECT_EQ(result.toNumber(), 42);

  double v = 0;
  std::string t;
  EXPECT_TRUE(box->getNumber("v", v));
  EXPECT_EQ(v, 3);
  EXPECT_TRUE(box->getText("t", t));
  EXPECT_EQ(t, "text");
  // A missing property still reports success and yields empty text.
  EXPECT_TRUE(box->getText("missing", t));
  EXPECT_EQ(t, "");
  EXPECT_NE(box->getObject("o"), nullptr);
  // `getObject` on a number gives `nullptr`.
  EXPECT_EQ(box->getObject("v"), nullptr);
  EXPECT_FALSE(box->HasFunction("v"));
  EXPECT_EQ(box->GetFunction("missing"), nullptr);

  ASSERT_TRUE(engine->Evaluate("function twice(x) { return 2 * x; }"));
  EXPECT_TRUE(engine->CallFunctionByName("twice", nullptr, {answer}, &result));
  EXPECT_EQ(result.toNumber(), 84);
  // An unknown function name returns false and sets the result to null.
  EXPECT_FALSE(engine->CallFunctionByName("nosuch", nullptr, {}, &result));
  EXPECT_TRUE(result.isNull());
}

TEST_F(EngineTest, ErrorsReachTheWindowWithTheirLine) {
  EXPECT_FALSE(engine->Evaluate("var a = 1;\r\nvar b = 2;\r\nnosuch();"));
  ASSERT_EQ(window.errors().size(), 1u);
  EXPECT_EQ(window.errors()[0], "ReferenceError: nosuch is not defined");
  // With `\r\n` breaks, the third line has index 2.
  EXPECT_EQ(window.errorLines()[0], 2);  // 0-based

  EXPECT_FALSE(engine->Evaluate("\nthrow 'plain text';"));
  EXPECT_NE(window.errors().back().find("plain text"), std::string::npos);
  EXPECT_EQ(window.errorLines().back(), 1);

  EXPECT_FALSE(engine->Evaluate("var x = ;"));
  EXPECT_NE(window.errors().back().find("SyntaxError"), std::string::npos);

  // A caught exception is the script's own business.
  EXPECT_TRUE(engine->Evaluate("try { nosuch(); } catch (e) {}"));
  // Only the three uncaught failures above were reported.
  EXPECT_EQ(window.errors().size(), 3u);
}

TEST_F(EngineTest, DeepRecursionIsAnErrorNotACrash) {
  EXPECT_FALSE(engine->Evaluate("function f(n) { return f(n + 1) + 1; } f(0);"));
  ASSERT_FALSE(window.errors().empty());
  EXPECT_NE(window.errors().back().find("too much recursion"), std::string::npos) << window.errors().back();
  // The engine still evaluates after a recursion error.
  EXPECT_EQ(show("1 + 2"), "3");
}

TEST_F(EngineTest, HeapIsNeverSmallerThanTheEngineDefault) {
  // The setting's default (100000 bytes) and minimum once were GC thresholds.
  engine.reset();
  ScriptSetup setup;
  // A limit below the engine default still lets the script build an array of 200000 strings.
  setup.memoryLimit = 40000;
  engine = setup.createEngine(window.target().get(), nullptr);
  ASSERT_TRUE(engine);
  EXPECT_EQ(show("(function() { var a = []; for (var i = 0; i < 200000; i++) a.push('item ' + i); return a.length; })()"),
            "200000");
}

TEST_F(EngineTest, LibraryStaysUpWhileAnEngineLives) {
  // `Init` succeeds when the library is already up, and `ShutDown` refuses while this engine
  // lives.
  EXPECT_TRUE(TJSLibrary::Init());  // a second call finds it ready
  EXPECT_FALSE(TJSLibrary::ShutDown());
  EXPECT_TRUE(TJSLibrary::IsReady());
  EXPECT_EQ(show("'usable'"), "usable");
}

TEST_F(EngineTest, OneEnginePerThread) {
  TJSEngine second;
  // A second engine on a thread that already has one is not usable.
  EXPECT_FALSE(second.ok());
  bool otherOk = false;
  // A thread of its own may hold an engine; `join` makes `otherOk` safe to read afterwards.
  std::thread other([&] {
    TJSEngine there;
    otherOk = there.ok() && there.Evaluate("1 + 1");
  });
  other.join();
  EXPECT_TRUE(otherOk);
  EXPECT_EQ(show("'still here'"), "still here");
}

TEST_F(EngineTest, WritelnFollowsTheNativesTextRule) {
  struct Case {
    const char* args;
    int type;
    const char* text;
  } cases[] = {
      {"'plain'", 0, "plain"},       {"5", 0, "5"},
      {"1.5", 0, "1.5"},             {"0.1 + 0.2", 0, "0.3"},
      {"1e20", 0, "1E20"},           {"1e-7", 0, "1E-7"},
      {"true", 0, "True"},           {"false", 0, "False"},
      {"null", 0, ""},               {"({})", 0, ""},
      {"'한글'", 0, "한글"},          {"'red', 1", 1, "red"},
      {"'green', 2", 2, "green"},    {"'text type', '1'", 0, "text type"},
      {"'odd type', 1.5", 0, "odd type"},
  };
  // Numbers use a capital E for exponents, booleans are capitalised, and null and objects show as
  // empty. A second argument sets the type only when it is an integer number; `'1'` and `1.5`
  // leave type 0.
  for (const auto& c : cases) {
    ASSERT_TRUE(engine->Evaluate(std::string("document.writeln(") + c.args + ");")) << c.args;
    EXPECT_EQ(window.lastLine(), (test::OutputLine{c.type, c.text})) << c.args;
  }
  // Clearing the output belongs to a run; without one it does nothing.
  ASSERT_TRUE(engine->Evaluate("document.open();"));
  // Without a run, `document.open` records no clear.
  EXPECT_EQ(window.clears(), 0);
}

// Properties served by one routine told apart by their small ids.
bool TinyGet(JSContext*, JS::HandleObject, int tinyId, JS::MutableHandleValue vp) {
  // `status` (id 0) reads 100 and `fixed` (id 3) reads 103.
  vp.setInt32(100 + tinyId);
  return true;
}
int lastSet = -1;
bool TinySet(JSContext*, JS::HandleObject, int tinyId, JS::MutableHandleValue vp) {
  // Packs the id and the value into one number: setting `status` to 7 gives 0 × 1000 + 7 = 7. A
  // non-integer value records -1.
  lastSet = tinyId * 1000 + (vp.isInt32() ? vp.toInt32() : -1);
  return true;
}

TEST_F(EngineTest, TablePropertiesDispatchOnTinyIds) {
  auto* holder = new TJSObject(*engine, nullptr, "holder");
  ASSERT_TRUE(holder->DefineProperties({
      {"status", 0, TJSObject::kEnumerate, &TinyGet, &TinySet},
      {"fixed", 3, TJSObject::kEnumerate | TJSObject::kReadOnly, &TinyGet, &TinySet},
  }));
  EXPECT_EQ(show("holder.status + ',' + holder.fixed"), "100,103");
  EXPECT_EQ(show("holder.status = 7, Object.keys(holder).join()"), "status,fixed");
  EXPECT_EQ(lastSet, 7);
  lastSet = -1;
  // The setter is never called for the read-only property, so `lastSet` stays -1.
  ASSERT_TRUE(engine->Evaluate("holder.fixed = 9;"));  // read-only: ignored outside strict code
  EXPECT_EQ(lastSet, -1);

  ASSERT_TRUE(holder->DefineFunctions({{"one", [](JSContext*, unsigned argc, JS::Value* vp) {
                                          JS::CallArgsFromVp(argc, vp).rval().setInt32(1);
                                          return true;
                                        }, 2}}));
  // The declared arity 2 becomes `length`, so 1 + 2 = 3.
  EXPECT_EQ(show("holder.one() + holder.one.length"), "3");
  TJSFunction* named = holder->AddFunction("two", [](JSContext*, unsigned argc, JS::Value* vp) {
    JS::CallArgsFromVp(argc, vp).rval().setInt32(2);
    return true;
  }, 0);
  ASSERT_NE(named, nullptr);
  // 2 plus a key count of 3 makes 5.
  EXPECT_EQ(show("holder.two() + Object.keys(holder).length"), "5");
}

}  // namespace
