#include "engine/Txmlrpc.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <mutex>

#include <libxml/parser.h>
#include <libxml/xmlreader.h>

#include "common/TextHelpers.h"

namespace mirvanel {

namespace {

// No network, no DTD loading, no entity substitution, no messages on stderr.
constexpr int kReaderOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

void InitLibxml() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

void SilentError(void*, const char*, xmlParserSeverities, xmlTextReaderLocatorPtr) {}

struct ReaderFree {
  void operator()(xmlTextReaderPtr r) const { xmlFreeTextReader(r); }
};

// Where a reply ends: just after its last "</methodResponse>" end tag, or npos.
// Some hosts append their own markup or a notice to every page; cut there, the
// reply before it is whole. A reply cut off before that tag is not helped.
size_t ReplyEnd(std::string_view text) {
  constexpr std::string_view kEndTag = "</methodresponse";
  for (size_t at = text.size(); at-- > 0;) {
    at = text.rfind('<', at);
    if (at == std::string_view::npos) break;
    if (text.size() - at < kEndTag.size() || !EqualsNoCase(text.substr(at, kEndTag.size()), kEndTag)) continue;
    size_t close = at + kEndTag.size();
    while (close < text.size() && (text[close] == ' ' || text[close] == '\t' || text[close] == '\r' || text[close] == '\n'))
      ++close;
    if (close < text.size() && text[close] == '>') return close + 1;
  }
  return std::string_view::npos;
}

// A reply file read up to its end tag (see ReplyEnd); the rest is never read.
struct FileSource {
  std::FILE* file = nullptr;
  int64_t left = 0;
};

int ReadFileSource(void* context, char* buffer, int length) {
  auto* source = static_cast<FileSource*>(context);
  if (source->left <= 0 || length <= 0) return 0;
  size_t want = static_cast<size_t>(std::min<int64_t>(source->left, length));
  size_t got = std::fread(buffer, 1, want, source->file);
  if (got == 0) return std::ferror(source->file) ? -1 : 0;
  source->left -= static_cast<int64_t>(got);
  return static_cast<int>(got);
}

int CloseFileSource(void* context) {
  auto* source = static_cast<FileSource*>(context);
  std::fclose(source->file);
  delete source;
  return 0;
}

xmlTextReaderPtr ReaderForFile(const std::string& fileName) {
  std::FILE* f = std::fopen(fileName.c_str(), "rb");
  if (!f) return nullptr;
  auto* source = new FileSource{f, 0};
  // Only the tail can hold what a host appends; look for the end tag there.
  constexpr long kTail = 65536;
  long size = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : -1;
  if (size >= 0) {
    long from = size > kTail ? size - kTail : 0;
    std::string tail(static_cast<size_t>(size - from), '\0');
    if (std::fseek(f, from, SEEK_SET) == 0 && std::fread(tail.data(), 1, tail.size(), f) == tail.size()) {
      size_t end = ReplyEnd(tail);
      source->left = end == std::string_view::npos ? size : from + static_cast<long>(end);
    }
  }
  if (std::fseek(f, 0, SEEK_SET) != 0) source->left = 0;
  // libxml2 calls CloseFileSource in every case, also when it cannot make the reader.
  return xmlReaderForIO(ReadFileSource, CloseFileSource, source, nullptr, nullptr, kReaderOptions);
}

int TypeOfTag(const std::string& tag) {
  if (tag == "string") return kXmlString;
  if (tag == "i4") return kXmlI4;
  if (tag == "int") return kXmlInt;
  if (tag == "datetime.iso8601") return kXmlDateTime;
  if (tag == "boolean") return kXmlBoolean;
  return -1;
}

bool Digits(std::string_view s, size_t at, size_t n, int& out) {
  if (at + n > s.size()) return false;
  int v = 0;
  for (size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
  }
  out = v;
  return true;
}

// Parses the date and time part; pos ends after the seconds.
bool ParseDateTime(std::string_view s, DateTime& out) {
  int y, mo, d, h, mi, se;
  size_t pos;
  if (Digits(s, 0, 4, y) && s.size() > 4 && s[4] == '-') {
    if (!Digits(s, 5, 2, mo) || s.size() < 8 || s[7] != '-' || !Digits(s, 8, 2, d)) return false;
    pos = 10;
  } else {
    if (!Digits(s, 0, 4, y) || !Digits(s, 4, 2, mo) || !Digits(s, 6, 2, d)) return false;
    pos = 8;
  }
  if (pos >= s.size() || (s[pos] != 'T' && s[pos] != ' ')) return false;
  ++pos;
  if (!Digits(s, pos, 2, h)) return false;
  pos += 2;
  bool colons = pos < s.size() && s[pos] == ':';
  if (colons) ++pos;
  if (!Digits(s, pos, 2, mi)) return false;
  pos += 2;
  if (colons) {
    if (pos >= s.size() || s[pos] != ':') return false;
    ++pos;
  }
  if (!Digits(s, pos, 2, se)) return false;
  pos += 2;
  if (pos < s.size() && (s[pos] == '.' || s[pos] == ',')) {
    ++pos;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') ++pos;
  }
  // What follows may only be a zone, which is dropped.
  std::string_view zone = s.substr(pos);
  if (!zone.empty() && zone != "Z" && zone != "z") {
    int zh, zm;
    if (zone[0] != '+' && zone[0] != '-') return false;
    bool ok = (zone.size() == 6 && Digits(zone, 1, 2, zh) && zone[3] == ':' && Digits(zone, 4, 2, zm)) ||
              (zone.size() == 5 && Digits(zone, 1, 2, zh) && Digits(zone, 3, 2, zm)) ||
              (zone.size() == 3 && Digits(zone, 1, 2, zh));
    if (!ok) return false;
  }
  return EncodeDateTime(y, mo, d, h, mi, se, out);
}

}  // namespace

std::string XmlDecodeEntities(std::string_view text) {
  std::string s = ReplaceAll(text, "&nbsp;", " ", true);
  s = ReplaceAll(s, "&amp;", "&", true);
  s = ReplaceAll(s, "&lt;", "<", true);
  s = ReplaceAll(s, "&gt;", ">", true);
  return ReplaceAll(s, "&quot;", "\"", true);
}

std::string DateTimeToIso8601(DateTime value) {
  int y, mo, d, h, mi, s;
  DecodeDateTime(value, y, mo, d, h, mi, s);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d%02d%02dT%02d:%02d:%02dZ", y, mo, d, h, mi, s);
  return buf;
}

DateTime Iso8601ToDateTime(std::string_view text) {
  DateTime out = 0;
  if (ParseDateTime(Trim(text), out)) return out;
  return NowDateTime();
}

std::string Txmlrpc::TypedValue(std::string_view value, int type) {
  switch (type) {
    case kXmlString: {
      // Text is UTF-8 inside the program already, so escaping is all it needs.
      std::string escaped;
      HTMLSpecialChars(value, escaped);
      return "<string>" + escaped + "</string>";
    }
    case kXmlI4: return "<i4>" + std::string(value) + "</i4>";
    case kXmlInt: return "<int>" + std::string(value) + "</int>";
    case kXmlDateTime: return "<dateTime.iso8601>" + std::string(value) + "</dateTime.iso8601>";
    case kXmlBoolean: return "<boolean>" + std::string(value) + "</boolean>";
    case kXmlBase64: return "<base64>" + std::string(value) + "</base64>";
    default: return {};
  }
}

void Txmlrpc::BeginRequest(std::string_view method) {
  request_ = "<?xml version='1.0'?><methodCall><methodName>" + std::string(method) + "</methodName><params>";
  members_.clear();
}

void Txmlrpc::AddParam(std::string_view value, int type) {
  request_ += "<param><value>" + TypedValue(value, type) + "</value></param>";
}

void Txmlrpc::AddMember(std::string_view name, std::string_view value, int type) {
  members_ += "<member><name>" + std::string(name) + "</name><value>" + TypedValue(value, type) + "</value></member>";
}

void Txmlrpc::AddArrayMember(std::string_view name, std::string_view value, int type) {
  members_ += "<member><name>" + std::string(name) + "</name><value><array><data><value>" + TypedValue(value, type) +
              "</value></data></array></value></member>";
}

void Txmlrpc::EndStruct() {
  request_ += "<param><value><struct>" + members_ + "</struct></value></param>";
  members_.clear();
}

void Txmlrpc::EndArrayStruct() {
  request_ += "<param><value><array><data><value><struct>" + members_ + "</struct></value></data></array></value></param>";
  members_.clear();
}

void Txmlrpc::EndRequest() { request_ += "</params></methodCall>"; }

void Txmlrpc::ClearResult() {
  groups_.clear();
  firstParamType_.clear();
}

std::string Txmlrpc::GetValue(std::string_view name) const {
  if (groups_.size() != 1) return {};
  for (const Txmlrecv& item : groups_.front())
    if (EqualsNoCase(item.name, name)) return item.value;
  return {};
}

std::string Txmlrpc::FaultText() const {
  std::string code = GetValue("faultCode");
  std::string text = GetValue("faultString");
  if (code.empty() && text.empty()) return kNoReplyText;
  return "(" + code + ") " + text;
}

void Txmlrpc::ParseResponse(std::string_view reply, int mode, const std::string& fileName) {
  fault_ = true;
  ClearResult();
  InitLibxml();
  std::unique_ptr<xmlTextReader, ReaderFree> reader;
  if (!fileName.empty()) {
    reader.reset(ReaderForFile(fileName));
  } else {
    if (size_t end = ReplyEnd(reply); end != std::string_view::npos) reply = reply.substr(0, end);
    if (reply.size() > static_cast<size_t>(INT_MAX)) return;
    reader.reset(xmlReaderForMemory(reply.data(), static_cast<int>(reply.size()), nullptr, nullptr, kReaderOptions));
  }
  if (!reader) return;
  xmlTextReaderSetErrorHandler(reader.get(), SilentError, nullptr);

  enum : int { kInName = 1, kInValue = 2, kInTyped = 4 };
  int state = 0;
  bool expectValue = false;
  // Only an outermost struct (a parameter's own, or an element of a
  // top-level array) is a group: a post's custom fields are structs inside
  // the post and their members belong to it.
  int structDepth = 0;
  bool structMode = mode != kParamMode;
  std::string typeTag;
  // A <value> with no child element is a string: its text is gathered here
  // until we know no element follows.
  bool untyped = false;
  std::string untypedText, typedText;
  // Where the first parameter's <value> is, to learn what kind it holds.
  enum class FirstParam { Before, InValue, Known } firstParam = FirstParam::Before;
  Group* group = nullptr;
  auto item = [&]() -> Txmlrecv* { return group && !group->empty() ? &group->back() : nullptr; };
  auto newGroup = [&] {
    groups_.emplace_back();
    group = &groups_.back();
  };

  for (;;) {
    if (OnProgress) {
      bool stop = false;
      OnProgress(*this, stop);
      if (stop) return;
    }
    int rc = xmlTextReaderRead(reader.get());
    if (rc == 0) break;
    if (rc < 0) {
      // A reply cut off or broken half way reads as a failure, not as what came before.
      fault_ = true;
      return;
    }
    int nodeType = xmlTextReaderNodeType(reader.get());
    if (nodeType == XML_READER_TYPE_ELEMENT) {
      const xmlChar* raw = xmlTextReaderConstLocalName(reader.get());
      std::string tag = LowerCase(raw ? reinterpret_cast<const char*>(raw) : "");
      const int depth = xmlTextReaderDepth(reader.get());
      if (firstParam == FirstParam::InValue && depth == 4) {
        firstParamType_ = tag;
        firstParam = FirstParam::Known;
      }
      if (xmlTextReaderIsEmptyElement(reader.get())) {
        // Not read, but a child all the same: the value around it is not bare text.
        if (state & kInValue) untyped = false;
        continue;
      }
      if (firstParam == FirstParam::Before && depth == 3 && tag == "value") firstParam = FirstParam::InValue;
      bool startsValue = false;
      if (tag == "methodresponse") {
        fault_ = false;
      } else if (tag == "fault") {
        fault_ = true;
        structMode = true;  // a fault is a struct in either mode, so its text reaches the user
      } else if (structMode && tag == "struct") {
        if (structDepth++ == 0) newGroup();
      } else if (structMode && tag == "name") {
        if (!group) newGroup();
        group->emplace_back();
        state = kInName;
        expectValue = true;
      } else if (!structMode && tag == "params") {
        newGroup();
        expectValue = true;
      } else if (!structMode && tag == "param") {
        if (!group) newGroup();
        group->emplace_back();
        expectValue = true;
      } else if (tag == "value" && expectValue) {
        state |= kInValue;
        startsValue = true;
        untyped = true;
        untypedText.clear();
      }
      if (state & kInValue) {
        if (!startsValue) untyped = false;
        int type = TypeOfTag(tag);
        if (type >= 0) {
          state |= kInTyped;
          typeTag = tag;
          typedText.clear();
          if (Txmlrecv* it = item()) it->type = static_cast<uint8_t>(type);
        } else {
          state &= ~kInTyped;
          typeTag.clear();
        }
      }
    } else if (nodeType == XML_READER_TYPE_END_ELEMENT) {
      const xmlChar* raw = xmlTextReaderConstLocalName(reader.get());
      std::string tag = LowerCase(raw ? reinterpret_cast<const char*>(raw) : "");
      if (tag == "struct" && structDepth > 0) --structDepth;
      if (tag == "name") state &= ~kInName;
      if (tag == "value" && firstParam == FirstParam::InValue && xmlTextReaderDepth(reader.get()) == 3) {
        firstParamType_ = "string";
        firstParam = FirstParam::Known;
      }
      if (tag == "value") {
        if (untyped && (state & kInValue)) {
          if (Txmlrecv* it = item()) {
            it->value = untypedText;
            it->type = kXmlString;
          }
        }
        untyped = false;
        state &= ~kInValue;
        expectValue = false;
      }
      if (!typeTag.empty() && tag == typeTag) {
        state &= ~kInTyped;
        expectValue = false;
      }
    } else if (nodeType == XML_READER_TYPE_TEXT || nodeType == XML_READER_TYPE_SIGNIFICANT_WHITESPACE ||
               nodeType == XML_READER_TYPE_WHITESPACE) {
      const xmlChar* raw = xmlTextReaderConstValue(reader.get());
      std::string text = raw ? reinterpret_cast<const char*>(raw) : "";
      Txmlrecv* it = item();
      if (state == kInName) {
        if (it) it->name += text;
      } else if (state & kInTyped) {
        typedText += text;
        // The reader has decoded the entities already; once is all the XML says.
        if (it) it->value = typedText;
      } else if ((state & kInValue) && untyped) {
        untypedText += text;
      }
    }
    // CDATA sections, comments and entity references are not read.
  }
}

}  // namespace mirvanel
