/*
 * Supplies myutil's text natives: searching, cutting, formatting, replacing, encoding and
 * decoding, scrambling, HTML splitting, wildcard matching and random text. Each native reads its
 * arguments through JSConvert or ScriptNative and answers through ScriptNative::Text, Bytes or
 * args.rval(). Format, StringReplace and RandomText can produce long output, so they put the size
 * to ScriptNative::CheckSize and end the call with false when it refuses. Positions the scripts
 * see start at 1, as in Pos, Copy and Del. Matches, DeleteValue and UrlDecode are public static
 * members, built on FindLinear, FindNoCase and HexDigit.
 */
#include "plugin/javascript/util/MyutilText.h"

#include <algorithm>

#include "common/Base64.h"
#include "common/FieldScrambler.h"
#include "common/TextHelpers.h"
#include "platform/TextCodec.h"
#include "plugin/javascript/core/ScriptMessages.h"
#include "plugin/javascript/core/Tjob.h"
#include "plugin/javascript/util/ScriptFormat.h"
#include "plugin/javascript/util/ScriptNative.h"

namespace mirvanel {

namespace {

using Args = JS::CallArgs;

std::string Arg(JSContext* cx, const Args& args, unsigned i) { return JSConvert::TextArg(cx, args, i); }

// First position of needle in text from start (KMP, so hostile texts stay linear).
std::size_t FindLinear(std::string_view text, std::string_view needle, std::size_t start) {
  // fail[i] is the length of the longest proper prefix of needle ending at i, and on a mismatch k
  // falls back through it instead of restarting. Example: 'abab' gives fail {0,0,1,2}. An empty
  // needle matches at start, and a start past the end of text gives npos.
  if (needle.empty()) return start;
  std::vector<std::size_t> fail(needle.size(), 0);
  for (std::size_t i = 1, k = 0; i < needle.size(); ++i) {
    while (k > 0 && needle[i] != needle[k]) k = fail[k - 1];
    if (needle[i] == needle[k]) ++k;
    fail[i] = k;
  }
  for (std::size_t i = start, k = 0; i < text.size(); ++i) {
    while (k > 0 && text[i] != needle[k]) k = fail[k - 1];
    if (text[i] == needle[k]) ++k;
    if (k == needle.size()) return i + 1 - k;
  }
  return std::string_view::npos;
}

// -1 marks a non-hex character, and callers test for >= 0.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool GetValue(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    // Case-sensitive: the text between the first start mark and the next end mark after it, ''
    // when either is missing. GetValue('a[x]b', '[', ']') gives 'x'; an empty start matches at 0,
    // and an empty end gives ''.
    std::string text = Arg(cx, args, 0), start = Arg(cx, args, 1), end = Arg(cx, args, 2);
    std::size_t a = text.find(start);
    if (a == std::string::npos) return ScriptNative::Text(cx, args, "");
    a += start.size();
    std::size_t b = text.find(end, a);
    return ScriptNative::Text(cx, args, b == std::string::npos ? std::string() : text.substr(a, b - a));
  });
}

bool Pos(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    std::string needle = Arg(cx, args, 0), text = Arg(cx, args, 1);
    // 1-based, with 0 for no match or an empty needle; the needle comes first, so Pos('b', 'abc')
    // gives 2.
    std::size_t at = needle.empty() ? std::string::npos : text.find(needle);
    args.rval().setNumber(at == std::string::npos ? 0.0 : static_cast<double>(at + 1));
    return true;
  });
}

bool Copy(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    std::string text = Arg(cx, args, 0);
    // Start is 1-based and lifted to at least 1, and substr clips count at the end. Copy('hello',
    // 2, 3) gives 'ell', Copy('hello', 0, 2) gives 'he', and Copy('hello', 4, 10) gives 'lo'.
    long long start = std::max<long long>(JSConvert::IntArg(args, 1, 0), 1);
    long long count = JSConvert::IntArg(args, 2, 0);
    if (count <= 0 || start > static_cast<long long>(text.size())) return ScriptNative::Text(cx, args, "");
    return ScriptNative::Text(cx, args, text.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count)));
  });
}

bool Del(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    std::string text = Arg(cx, args, 0);
    long long start = JSConvert::IntArg(args, 1, 0);
    long long count = JSConvert::IntArg(args, 2, 0);
    // Unlike Copy, a start below 1 or past the end leaves the text unchanged; erase clips count,
    // so Del('hello', 2, 2) gives 'hlo'.
    if (start >= 1 && start <= static_cast<long long>(text.size()) && count > 0)
      text.erase(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(count));
    return ScriptNative::Text(cx, args, text);
  });
}

// Values: strings, integers and other numbers; anything else is skipped.
bool Format(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    std::string format = Arg(cx, args, 0);
    std::vector<ScriptFormat::Value> values;
    for (unsigned i = 1; i < args.length(); ++i) {
      // The order matters: strings first, then IsInteger before isNumber, so 3 goes in as an int32
      // and 3.5 as a double.
      if (args[i].isString())
        values.emplace_back(JSConvert::TextArg(cx, args, i));
      else if (JSConvert::IsInteger(args[i]))
        values.emplace_back(static_cast<std::int32_t>(args[i].toNumber()));
      else if (args[i].isNumber())
        values.emplace_back(args[i].toNumber());
    }
    std::string out, error;
    // ScriptFormat stops at kMaxTextBytes. TooLong becomes a CheckSize call with a size one byte
    // over the limit, so CheckSize's refusal ends the call.
    switch (ScriptFormat::Format(format, values, out, error, ScriptNative::kMaxTextBytes)) {
      case ScriptFormat::Result::Ok:
        return ScriptNative::Text(cx, args, out);
      case ScriptFormat::Result::TooLong:
        return ScriptNative::CheckSize(cx, ScriptNative::kMaxTextBytes + 1);
      case ScriptFormat::Result::Invalid:
        break;
    }
    // An invalid format is posted to the job as an error line, with the format appended, and the
    // format itself is returned unchanged; without a job nothing is posted.
    if (Tjob* job = ScriptNative::JobOf(cx)) job->PostLine(wterror, error + ", " + format);
    return ScriptNative::Text(cx, args, format);
  });
}

bool StringReplace(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    std::string text = Arg(cx, args, 0), from = Arg(cx, args, 1), to = Arg(cx, args, 2);
    // The fourth argument selects case-sensitive search and defaults to false. An empty 'from'
    // returns the text unchanged, which also keeps the counting loop below from stepping by zero
    // forever.
    bool caseSensitive = JSConvert::FlagArg(args, 3, false);
    if (from.empty()) return ScriptNative::Text(cx, args, text);
    // The result may grow by (to - from) per occurrence: bound it first.
    std::size_t hits = 0;
    for (std::size_t at = 0; (at = caseSensitive ? text.find(from, at) : FindNoCase(text, from, at)) != std::string::npos;
         at += from.size())
      ++hits;
    // Matches are counted without overlap, stepping past each one. 'aaa' with 'a' replaced by
    // 'xyz' counts 3 hits, so 3 + 3 * 2 = 9 bytes are checked before ReplaceAll builds the result.
    long long size = static_cast<long long>(text.size()) +
                     static_cast<long long>(hits) * (static_cast<long long>(to.size()) - static_cast<long long>(from.size()));
    if (!ScriptNative::CheckSize(cx, size)) return false;
    return ScriptNative::Text(cx, args, ReplaceAll(text, from, to, !caseSensitive));
  });
}

bool DeleteValueNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    return ScriptNative::Text(cx, args, MyutilText::DeleteValue(Arg(cx, args, 0), Arg(cx, args, 1), Arg(cx, args, 2)));
  });
}

bool Base64Enc(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    return ScriptNative::Text(cx, args, Base64Encode(ScriptNative::OnlyText(cx, args)));
  });
}

bool Base64Dec(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    std::string out;
    // Input Base64Decode refuses gives '', never a partial result.
    if (!Base64Decode(ScriptNative::OnlyText(cx, args), out)) out.clear();
    return ScriptNative::Text(cx, args, out);
  });
}

// The field scrambler with the key's low 16 bits.
bool Encrypt(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    // Only the low 16 bits are kept, so keys 65537 and 1 scramble alike; Decrypt reduces its key
    // the same way.
    auto key = static_cast<std::uint16_t>(JSConvert::IntArg(args, 1, 0) & 0xFFFF);
    return ScriptNative::Text(cx, args, EncryptStr(Arg(cx, args, 0), key));
  });
}

bool Decrypt(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    auto key = static_cast<std::uint16_t>(JSConvert::IntArg(args, 1, 0) & 0xFFFF);
    return ScriptNative::Text(cx, args, DecryptStr(Arg(cx, args, 0), key));
  });
}

// Tags are "<" through the next ">"; a "<" without one is text.
void SplitHtml(const std::string& text, std::string& tags, std::string& rest) {
  // 'a<b>c' gives tags '<b>' and rest 'ac'. In 'x<y' no '>' follows the '<', so all of it goes to
  // rest, and a '>' with no '<' before it stays in rest. Tags are joined with nothing between
  // them.
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t lt = text.find('<', i);
    std::size_t gt = lt == std::string::npos ? std::string::npos : text.find('>', lt);
    if (gt == std::string::npos) {
      rest.append(text, i, std::string::npos);
      return;
    }
    rest.append(text, i, lt - i);
    tags.append(text, lt, gt - lt + 1);
    i = gt + 1;
  }
}

bool ExtractHtml(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    std::string tags, rest;
    SplitHtml(Arg(cx, args, 0), tags, rest);
    return ScriptNative::Text(cx, args, tags);
  });
}

bool ExtractNonHtml(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    std::string tags, rest;
    SplitHtml(Arg(cx, args, 0), tags, rest);
    return ScriptNative::Text(cx, args, rest);
  });
}

bool StringMatches(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    args.rval().setBoolean(MyutilText::Matches(Arg(cx, args, 0), Arg(cx, args, 1)));
    return true;
  });
}

bool StrLen(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    // The size in bytes of the text Arg returns, not a count of characters.
    args.rval().setNumber(static_cast<double>(Arg(cx, args, 0).size()));
    return true;
  });
}

bool UrlEncode(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    std::string out;
    URLEncode(Arg(cx, args, 0), JSConvert::FlagArg(args, 1, false), out);
    return ScriptNative::Text(cx, args, out);
  });
}

bool UrlDecodeNative(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    return ScriptNative::Text(cx, args, MyutilText::UrlDecode(ScriptNative::OnlyText(cx, args)));
  });
}

bool HtmlSpecialChar(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    std::string out;
    HTMLSpecialChars(Arg(cx, args, 0), out);
    return ScriptNative::Text(cx, args, out);
  });
}

bool SpecialCharToHtml(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    static const std::pair<const char*, const char*> kEntities[] = {
        {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"},
        {"&#37;", "%"}, {"&#40;", "("}, {"&#41;", ")"}, {"&#43;", "+"}, {"&#45;", "-"}};
    std::string text = Arg(cx, args, 0);
    // Entities are replaced one after another in table order, '&amp;' first, so '&amp;lt;' becomes
    // '&lt;' and then '<'.
    for (const auto& [entity, ch] : kEntities) text = ReplaceAll(text, entity, ch);
    return ScriptNative::Text(cx, args, text);
  });
}

// The text's UTF-8 bytes as a byte string.
bool AnsiToUtf8(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) { return ScriptNative::Bytes(cx, args, Arg(cx, args, 0)); });
}

// A byte string read as text: UTF-8 when valid, else code page 949.
bool BytesToText(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    JS::RootedValue v(cx, args.get(0));
    return ScriptNative::Text(cx, args, FromExchangeText(ScriptNative::StringBytes(cx, v)));
  });
}

bool RandomText(JSContext* cx, unsigned argc, JS::Value* vp) {
  return ScriptNative::Run(cx, argc, vp, [&](Args& args) {
    int count = ScriptNative::OnlyInt(args, 8);
    // CheckSize sees the count before any character is made; a count it lets through that is not
    // positive gives ''.
    if (!ScriptNative::CheckSize(cx, count)) return false;
    std::string out;
    if (count > 0) RandomChar(count, out);
    return ScriptNative::Text(cx, args, out);
  });
}

}  // namespace

// Only '*' is special, and the match is case-sensitive; without a star the texts must be equal.
// The part before the first star must begin the text and the part after the last must end it. The
// pieces between the stars are then found left to right in what lies between. 'a*b*c' against
// 'axxbyyc' has head 'a', tail 'c' and middle 'xxbyy', which contains 'b'. 'a*a' against 'a' fails
// the length test, so head and tail never overlap.
bool MyutilText::Matches(std::string_view text, std::string_view pattern) {
  std::size_t star = pattern.find('*');
  if (star == std::string_view::npos) return text == pattern;
  std::string_view head = pattern.substr(0, star);
  std::size_t last = pattern.rfind('*');
  std::string_view tail = pattern.substr(last + 1);
  if (text.size() < head.size() + tail.size() || text.substr(0, head.size()) != head ||
      text.substr(text.size() - tail.size()) != tail)
    return false;
  // The pieces between the stars, each at its leftmost place after the last.
  std::string_view middle = text.substr(head.size(), text.size() - head.size() - tail.size());
  std::size_t at = 0;
  std::size_t i = star + 1;
  while (i <= last) {
    // At the last star find returns last, and i becomes last + 1, ending the loop; two adjacent
    // stars give an empty piece, which is skipped.
    std::size_t j = pattern.find('*', i);
    std::string_view piece = pattern.substr(i, j - i);
    if (!piece.empty()) {
      std::size_t found = FindLinear(middle, piece, at);
      if (found == std::string_view::npos) return false;
      at = found + piece.size();
    }
    i = j + 1;
  }
  return true;
}

// Both marks are searched without regard to case, and each stretch from a start mark to the next
// end mark is cut out together with both marks. 'a[x]b[y]c' with '[' and ']' gives 'abc'. A start
// with no end after it stops the loop, and the rest is kept; empty marks return the text
// unchanged.
std::string MyutilText::DeleteValue(std::string_view text, std::string_view start, std::string_view end) {
  if (start.empty() || end.empty()) return std::string(text);
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t a = FindNoCase(text, start, i);
    std::size_t b = a == std::string_view::npos ? a : FindNoCase(text, end, a + start.size());
    if (b == std::string_view::npos) break;
    out.append(text.substr(i, a - i));
    i = b + end.size();
  }
  if (i < text.size()) out.append(text.substr(i));
  return out;
}

std::string MyutilText::UrlDecode(std::string_view text) {
  std::string out;
  // '+' becomes a space, '%uXXXX' becomes a code point and '%XX' one raw byte; a '%' without
  // enough hex digits after it is kept. '%u0041' and '%41' both give 'A', while '%4' stays '%4'.
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out += ' ';
    } else if (c == '%' && i + 5 < text.size() + 0 && (text[i + 1] == 'u' || text[i + 1] == 'U') &&
               HexDigit(text[i + 2]) >= 0 && HexDigit(text[i + 3]) >= 0 && HexDigit(text[i + 4]) >= 0 &&
               HexDigit(text[i + 5]) >= 0) {
      unsigned code = 0;
      // Four hex digits give at most 0xFFFF, so '%u00e9' gives code 0xE9.
      for (int k = 2; k <= 5; ++k) code = code * 16 + static_cast<unsigned>(HexDigit(text[i + k]));
      // A lone surrogate has no character of its own.
      AppendUtf8(out, code >= 0xD800 && code <= 0xDFFF ? 0xFFFD : code);
      // Skips the 'u' and four digits, and the loop's ++i passes the '%'.
      i += 5;
    } else if (c == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      // '%41' yields the byte 0x41; values above 0x7F are stored as single raw bytes.
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

const std::vector<TJSObject::FunctionSpec>& MyutilText::Functions() {
  // 'utf8toansi' and 'binarytostring' share BytesToText under two names with different argument
  // counts.
  static const std::vector<TJSObject::FunctionSpec> kFunctions = {
      {"getvalue", &GetValue, 3},        {"pos", &Pos, 2},
      {"copy", &Copy, 3},                {"del", &Del, 3},
      {"format", &Format, 1},            {"stringreplace", &StringReplace, 4},
      {"deletevalue", &DeleteValueNative, 3},  {"base64encode", &Base64Enc, 1},
      {"base64decode", &Base64Dec, 1},   {"decrypt", &Decrypt, 2},
      {"encrypt", &Encrypt, 2},          {"extracthtml", &ExtractHtml, 1},
      {"extractnonhtml", &ExtractNonHtml, 1}, {"stringmatches", &StringMatches, 2},
      {"strlen", &StrLen, 1},            {"urlencode", &UrlEncode, 2},
      {"urldecode", &UrlDecodeNative, 1},      {"htmlspeialchar", &HtmlSpecialChar, 1},
      {"speialchartohtml", &SpecialCharToHtml, 1}, {"ansitoutf8", &AnsiToUtf8, 1},
      {"utf8toansi", &BytesToText, 1},   {"binarytostring", &BytesToText, 0},
      {"randomchar", &RandomText, 1},
  };
  return kFunctions;
}

}  // namespace mirvanel
