// Native objects shown to scripts: names, flags, conversions and faults.
#include <gtest/gtest.h>

#include <stdexcept>

#include "plugin/javascript/core/ScriptSetup.h"
#include "plugin/javascript/core/TJSEngine.h"
#include "plugin/javascript/core/TJSObject.h"
#include "plugin/javascript/core/TPublishedClass.h"
#include "tests/script/ScriptTestSupport.h"

using namespace mirvanel;
using mirvanel::test::RecordingWindow;

namespace {

// A native with one property of each kind and methods of each parameter kind.
class Tsample : public TPublishedObject {
public:
  // `cls` and `declared` are function-local statics, so the declaring lambda runs once, on first
  // use. Every later call returns the same fully declared class. The declaration order is the
  // order `Object.keys` reports: count, flag, letter, ratio, big, title, record, settitle, fail.
  static const TPublishedClass& Class() {
    static TPublishedClassOf<Tsample> cls("Tsample");
    static const bool declared = [] {
      // Only count, ratio and title get setters, so flag, letter and big are read-only. A Boolean
      // is read through an integer 0 or 1, and the Char reads as 65, the code of `'A'`.
      cls.property("count", TPropertyKind::Integer, [](const Tsample& s) { return TPublishedValue(s.count); },
                   [](Tsample& s, const TPublishedValue& v) { s.count = std::get<std::int64_t>(v); })
          .property("flag", TPropertyKind::Boolean, [](const Tsample& s) { return TPublishedValue(std::int64_t(s.flag)); })
          .property("letter", TPropertyKind::Char, [](const Tsample&) { return TPublishedValue(std::int64_t('A')); })
          .property("ratio", TPropertyKind::Float, [](const Tsample&) { return TPublishedValue(0.5); },
                    [](Tsample& s, const TPublishedValue& v) { s.ratio = std::get<double>(v); })
          .property("big", TPropertyKind::Int64, [](const Tsample&) { return TPublishedValue(std::int64_t(1) << 40); })
          .property("title", TPropertyKind::Text, [](const Tsample& s) { return TPublishedValue(s.title); },
                    [](Tsample& s, const TPublishedValue& v) { s.title = std::get<std::string>(v); })
          .method("record", {TParamKind::Text, TParamKind::Integer, TParamKind::Boolean},
                  [](Tsample& s, const TBridgeArgs& a) {
                    // Each argument is read by the kind declared for its position: text at 0,
                    // integer at 1, flag at 2.
                    s.text = a.text(0);
                    s.integer = a.integer(1);
                    s.boolean = a.flag(2);
                    ++s.calls;
                  })
          .method("settitle", {TParamKind::Text}, [](Tsample& s, const TBridgeArgs& a) { s.title = a.text(0); })
          .method("fail", {}, [](Tsample&, const TBridgeArgs&) { throw std::runtime_error("native failed"); });
      // The `true` exists only to initialise the static. Declaration happens as a side effect of
      // that one-time initialisation.
      return true;
    }();
    (void)declared;
    return cls;
  }
  // Returns the class for the object's dynamic type; `Tderived` overrides it again with its own
  // class.
  const TPublishedClass& publishedClass() const override { return Class(); }

  // These starting values are what the tests compare against: count 5, title "hello", text
  // "unset", integer 99.
  std::int64_t count = 5;
  bool flag = true;
  double ratio = 0;
  std::string title = "hello";
  std::string text = "unset";
  std::int32_t integer = 99;
  bool boolean = false;
  int calls = 0;
};

// A class with an ancestor: it adds one method and hides another.
class Tderived : public Tsample {
public:
  static const TPublishedClass& Class() {
    // Passing `Tsample`'s class as the ancestor lets lookups fall through to its members.
    // Redeclaring settitle here hides the ancestor's version, so `settitle('x')` yields "derived
    // x".
    static TPublishedClassOf<Tderived> cls("Tderived", &Tsample::Class());
    static const bool declared = [] {
      cls.method("settitle", {TParamKind::Text}, [](Tderived& s, const TBridgeArgs& a) { s.title = "derived " + a.text(0); })
          .method("extra", {}, [](Tderived& s, const TBridgeArgs&) { s.title = "extra"; });
      return true;
    }();
    (void)declared;
    return cls;
  }
  const TPublishedClass& publishedClass() const override { return Class(); }
};

class BridgeTest : public ::testing::Test {
protected:
  // Builds the engine against the recording window's target, so `document.writeln` lines and error
  // reports land in `window`. It then shows `sample` to scripts as the global `obj`. The ASSERTs
  // stop the test at once if either step fails.
  void SetUp() override {
    engine = ScriptSetup().createEngine(window.target().get(), nullptr);
    ASSERT_TRUE(engine);
    obj = engine->global()->AddNativeObject(&sample, "obj");
    ASSERT_NE(obj, nullptr);
  }

  // The text document.writeln shows for a script expression.
  std::string show(const std::string& expr) {
    // The double parentheses let `expr` be a comma expression, such as a call followed by a read.
    // `String()` turns the result into the text that `writeln` shows. `"<failed>"` is returned
    // when evaluation fails; no case expects it.
    std::string script = "document.writeln(String((" + expr + ")));";
    if (!engine->Evaluate(script)) return "<failed>";
    return window.lastLine().text;
  }
  // What a statement throws in strict code, as "Name: message", or "" when it
  // does not throw.
  std::string thrown(const std::string& statement) {
    // Strict mode makes writes to read-only or unknown names throw rather than fail silently. The
    // wrapper returns an empty string when the statement completes.
    return show("(function(){ 'use strict'; try { " + statement +
                "; return ''; } catch (e) { return e.name + ': ' + e.message; } })()");
  }

  // Members are destroyed in reverse order of declaration. So `engine` goes before `sample` and
  // `window`, and the natives and output it refers to outlive it.
  RecordingWindow window;
  Tsample sample;
  std::unique_ptr<TJSEngine> engine;
  // A non-owning pointer to the wrapper made in `SetUp`, used to reach its script object.
  TJSObject* obj = nullptr;
};

TEST_F(BridgeTest, OneScriptObjectPerNativeObjectAndParent) {
  // A second wrapper of the same native under the same parent is refused with `nullptr`, and the
  // name "again" is never defined.
  EXPECT_EQ(engine->global()->AddNativeObject(&sample, "again"), nullptr);
  EXPECT_EQ(engine->scriptObjectOf(&sample), obj->object());
  EXPECT_EQ(show("typeof again"), "undefined");
  // Reading a method twice gives the identical function object.
  EXPECT_EQ(show("obj === obj && obj.record === obj.record"), "true");

  // Another parent may show it once more.
  auto* holder = new TJSObject(*engine, nullptr, "holder");
  // A different parent may wrap the same native once. A second wrapper under `holder` is refused
  // like the one above.
  EXPECT_NE(holder->AddNativeObject(&sample, "inner"), nullptr);
  EXPECT_EQ(holder->AddNativeObject(&sample, "inner2"), nullptr);
  EXPECT_EQ(show("holder.inner.count"), "5");
}

TEST_F(BridgeTest, PublishedPropertiesReadByKind) {
  struct Case {
    const char* expr;
    const char* shown;
  } cases[] = {
      {"obj.count", "5"},
      {"obj.flag", "1"},  // a Boolean reads as 0 or 1
      {"obj.letter", "65"},
      {"obj.ratio", "null"},  // float and 64-bit integer read as null
      {"obj.big", "null"},
      {"obj.title", "hello"},
      {"typeof obj.record", "function"},
      {"obj.record.length", "3"},
      {"obj.record('a', 1, true)", "null"},  // methods answer through properties
      {"Object.keys(obj).join()", "count,flag,letter,ratio,big,title,record,settitle,fail"},
      {"'count' in obj && 'toString' in obj && !('nosuch' in obj)", "true"},
      {"obj.hasOwnProperty('title')", "true"},
      {"Object.prototype.toString.call(obj)", "[object Object]"},
  };
  // The streamed expression labels any failing case.
  for (const auto& c : cases) EXPECT_EQ(show(c.expr), c.shown) << c.expr;
}

TEST_F(BridgeTest, PropertyFlags) {
  auto desc = [&](const char* name) {
    return show(std::string("JSON.stringify(Object.getOwnPropertyDescriptor(obj, '") + name + "'))");
  };
  // count is writable because it has a setter, while flag has none. Neither property can be
  // reconfigured, and the value is what the getter returns.
  EXPECT_EQ(desc("count"), R"({"value":5,"writable":true,"enumerable":true,"configurable":false})");
  EXPECT_EQ(desc("flag"), R"({"value":1,"writable":false,"enumerable":true,"configurable":false})");
  EXPECT_EQ(show("Object.getOwnPropertyDescriptor(obj, 'settitle').enumerable"), "true");
  EXPECT_EQ(show("Object.getOwnPropertyDescriptor(obj, 'nosuch')"), "undefined");
  // The object is not extensible, which is why `defineProperty` of a new name throws.
  EXPECT_EQ(show("Object.isExtensible(obj)"), "false");
}

TEST_F(BridgeTest, NamesThatAreNotPublishedThrowTypeErrorsNamingThem) {
  struct Case {
    const char* statement;
    const char* error;
  } cases[] = {
      {"obj.nosuch", "TypeError: Tsample has no property \"nosuch\""},
      {"obj.nosuch = 1", "TypeError: Tsample has no property \"nosuch\""},
      {"obj[3]", "TypeError: Tsample has no property \"3\""},
      {"obj.flag = 0", "TypeError: property \"flag\" of Tsample is read-only"},
      {"obj.settitle = 1", "TypeError: method \"settitle\" of Tsample cannot be replaced"},
      {"obj.count = 'many'", "TypeError: \"many\" is not a number for property \"count\" of Tsample"},
      {"Object.defineProperty(obj, 'x', {value: 1})", "TypeError: cannot define property \"x\" on Tsample"},
      {"delete obj.count", "TypeError: property \"count\" is non-configurable and can't be deleted"},
      // Names on the prototype chain are found there.
      {"obj.toString(); obj.valueOf(); obj.constructor", ""},
  };
  // Each statement runs in strict code, so read-only and unknown names throw with the class and
  // property named.
  for (const auto& c : cases) EXPECT_EQ(thrown(c.statement), c.error) << c.statement;
  // Outside strict code a failed delete returns false instead of throwing.
  EXPECT_EQ(show("delete obj.count"), "false");
  EXPECT_EQ(show("delete obj.nosuch"), "false");
  // None of the cases, including the rejected `'many'`, changed the native.
  EXPECT_EQ(sample.count, 5);

  // Uncaught, the script stops and the window gets the report naming the cause.
  EXPECT_FALSE(engine->Evaluate("var x = obj.nosuch;"));
  // `back()` needs a non-empty vector, so this check comes first.
  ASSERT_FALSE(window.errors().empty());
  EXPECT_NE(window.errors().back().find("\"nosuch\""), std::string::npos) << window.errors().back();
}

TEST_F(BridgeTest, WritesAreConvertedToThePropertyKind) {
  struct Case {
    const char* statement;
    std::int64_t count;
    std::string title;
    double ratio;
  } cases[] = {
      {"obj.count = 7", 7, "hello", 0},
      {"obj.count = 7.6", 8, "hello", 0},
      {"obj.count = '12'", 12, "hello", 0},
      {"obj.count = true", 1, "hello", 0},
      {"obj.count = null", 0, "hello", 0},
      {"obj.title = 42", 5, "42", 0},
      {"obj.title = 1.5", 5, "1.5", 0},
      {"obj.title = {toString: function() { return 'obj'; }}", 5, "obj", 0},
      {"obj.title = undefined", 5, "", 0},
      {"obj.ratio = 2.25", 5, "hello", 2.25},
  };
  for (const auto& c : cases) {
    // Each case resets the native so its expected values stand alone. Integer writes round rather
    // than truncate (7.6 becomes 8), `'12'` parses to 12, true gives 1 and null gives 0. A text
    // write of undefined gives "".
    sample.count = 5;
    sample.title = "hello";
    sample.ratio = 0;
    EXPECT_EQ(thrown(c.statement), "") << c.statement;
    EXPECT_EQ(sample.count, c.count) << c.statement;
    EXPECT_EQ(sample.title, c.title) << c.statement;
    // An exact comparison holds here because 2.25 is exactly representable as a double.
    EXPECT_EQ(sample.ratio, c.ratio) << c.statement;
  }
}

TEST_F(BridgeTest, MethodArgumentsAreConvertedByDeclaredType) {
  struct Case {
    const char* args;
    std::string text;
    std::int32_t integer;
    bool boolean;
  } cases[] = {
      {"123, true, 1", "123", -1, true},  // true to an integer parameter arrives as -1
      {"", "", 0, false},                 // missing arguments take defaults
      {"'x', false, 0", "x", 0, false},
      {"null, '42', 'yes'", "", 42, true},
      {"1.5, 3.7, null", "1.5", 3, false},
      {"true, 'abc', {}", "True", 0, true},
      {"{toString: function() { return 'o'; }}, -2, undefined", "o", -2, false},
      {"'한글', 2147483648, 1", "한글", -2147483648, true},
  };
  // Nothing is reset between cases; the empty-argument case shows that missing arguments overwrite
  // earlier values with defaults. Integer parameters truncate (3.7 becomes 3). 2147483648 wraps to
  // -2147483648 in 32 bits. The booleans `'yes'` and `{}` both arrive as true.
  for (const auto& c : cases) {
    EXPECT_EQ(thrown(std::string("obj.record(") + c.args + ")"), "") << c.args;
    EXPECT_EQ(sample.text, c.text) << c.args;
    EXPECT_EQ(sample.integer, c.integer) << c.args;
    EXPECT_EQ(sample.boolean, c.boolean) << c.args;
  }
  // The comma expression calls first and then reads the property; 123 arrives as the text "123".
  EXPECT_EQ(show("obj.settitle(123), obj.title"), "123");
}

TEST_F(BridgeTest, AncestorMethodsAreInheritedAndHidden) {
  Tderived derived;
  ASSERT_NE(engine->global()->AddNativeObject(&derived, "derived"), nullptr);
  // Own-class methods come before the ancestor methods it does not hide, so settitle appears once,
  // in its derived position.
  EXPECT_EQ(show("Object.keys(derived).join()"), "count,flag,letter,ratio,big,title,settitle,extra,record,fail");
  EXPECT_EQ(show("derived.settitle('x'), derived.title"), "derived x");
  EXPECT_EQ(show("derived.extra(), derived.title"), "extra");
  // The inherited record acts on `derived`'s `Tsample` part, leaving count at 5 and setting text
  // to "r".
  EXPECT_EQ(show("derived.record('r', 1, true), derived.count"), "5");
  EXPECT_EQ(derived.text, "r");
}

// Faults that end the script outright with the texts the run shows in red.
TEST_F(BridgeTest, LostNativeSidesEndTheScript) {
  struct Case {
    const char* name;
    const char* script;
    const char* failure;
  } cases[] = {
      {"method on a plain object", "obj.settitle.call({}, 'x')", "Object does not have private data."},
      {"method on another class", "other.extra.call(obj)", "Object does not have private data."},
      {"native throws", "obj.fail()", "native failed"},
  };
  Tderived other;
  // The wrapper pointer is not needed, so it is discarded.
  engine->global()->AddNativeObject(&other, "other");
  for (const auto& c : cases) {
    // The script's own `catch` never runs for these faults: evaluation fails and "caught" is never
    // written.
    EXPECT_FALSE(engine->Evaluate(std::string("try { ") + c.script + "; } catch (e) { document.writeln('caught'); }"))
        << c.name;
    EXPECT_TRUE(engine->failed()) << c.name;
    // `takeFailure` gives the text of the fault that ended the script.
    EXPECT_EQ(engine->takeFailure(), c.failure) << c.name;
    EXPECT_NE(window.lastLine().text, "caught") << c.name;
  }
  // `settitle` called on a plain object reached no native, so the title is unchanged.
  EXPECT_EQ(sample.title, "hello");

  // The native goes away while a script still holds its object.
  ASSERT_TRUE(engine->Evaluate("var kept = obj;"));
  // The native is dropped while the script variable `kept` still refers to its script object. The
  // next access then fails with the TObject message.
  engine->forgetNative(&sample);
  EXPECT_FALSE(engine->Evaluate("kept.count"));
  EXPECT_EQ(engine->takeFailure(), "Unable to find TObject instance.");

  // The wrapper goes away first.
  Tsample second;
  TJSObject* wrapper = engine->global()->AddNativeObject(&second, "second");
  ASSERT_TRUE(engine->Evaluate("var held = second;"));
  // Deleting the wrapper removes the global name, but `held` keeps the script object; access then
  // fails with the TJSObject message.
  delete wrapper;
  EXPECT_EQ(show("typeof second"), "undefined");  // its property went with it
  EXPECT_FALSE(engine->Evaluate("held.count"));
  EXPECT_EQ(engine->takeFailure(), "Unable to find TJSObject instance.");

  // The engine goes on after a fault.
  EXPECT_EQ(show("1 + 1"), "2");
}

}  // namespace
