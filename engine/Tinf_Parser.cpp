#include "engine/Tinf_Parser.h"

#include <climits>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlreader.h>

#include "engine/DebugLog.h"
#include "platform/FileIO.h"
#include "platform/TextCodec.h"

namespace mirvanel {

namespace {

// No network, no DTD loading, no entity substitution, no messages on stderr.
constexpr int kReaderOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

void SilentError(void*, const char*, xmlParserSeverities, xmlTextReaderLocatorPtr) {}

// What libxml2 says while a parser of this thread works: the parser's budget
// of log entries (see MessageScope).
thread_local int* messagesLeft = nullptr;

void LogMessage(std::string text) {
  if (messagesLeft) {
    if (*messagesLeft <= 0) return;
    --*messagesLeft;
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  WriteDebugLog("XML parser", FromExchangeText(text));
}

void StructuredToLog(void*, xmlErrorPtr error) {
  if (error && error->message) LogMessage(error->message);
}

void GenericToLog(void*, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  LogMessage(text);
}

// libxml2's handlers are per thread and print to standard error unless set:
// while a parser works they lead to the log, and are put back afterwards.
class MessageScope {
public:
  explicit MessageScope(int& budget)
      : structured_(xmlStructuredError),
        structuredContext_(xmlStructuredErrorContext),
        generic_(xmlGenericError),
        genericContext_(xmlGenericErrorContext),
        budget_(messagesLeft) {
    xmlSetStructuredErrorFunc(nullptr, StructuredToLog);
    xmlSetGenericErrorFunc(nullptr, GenericToLog);
    messagesLeft = &budget;
  }
  ~MessageScope() {
    messagesLeft = budget_;
    xmlSetStructuredErrorFunc(structuredContext_, structured_);
    xmlSetGenericErrorFunc(genericContext_, generic_);
  }
  MessageScope(const MessageScope&) = delete;
  MessageScope& operator=(const MessageScope&) = delete;

private:
  xmlStructuredErrorFunc structured_;
  void* structuredContext_;
  xmlGenericErrorFunc generic_;
  void* genericContext_;
  int* budget_;
};

std::string Text(const xmlChar* text) { return text ? reinterpret_cast<const char*>(text) : std::string(); }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Every run of white space becomes one blank; none at either end.
std::string PackWhiteSpace(std::string_view text) {
  std::string out;
  bool blank = false;
  for (char c : text) {
    if (IsBlank(c)) {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

std::string_view WithoutBom(std::string_view text) {
  return text.substr(0, 3) == "\xEF\xBB\xBF" ? text.substr(3) : text;
}

// The XML declaration's pseudo-attributes ("version=\"1.0\" ..."), when the
// document starts with one. The reader consumes the declaration silently, so
// the scanner reads it from the text itself.
bool FindDeclaration(std::string_view text, std::string& attributes) {
  text = WithoutBom(text);
  if (text.size() < 6 || text.substr(0, 5) != "<?xml" || !IsBlank(text[5])) return false;
  size_t end = text.find("?>", 5);
  if (end == std::string_view::npos) return false;
  attributes = PackWhiteSpace(text.substr(5, end - 5));
  return true;
}

// The attributes of the element the reader stands on, as they would be written.
std::string AttributeText(xmlTextReaderPtr reader) {
  std::string out;
  if (xmlTextReaderHasAttributes(reader) != 1) return out;
  while (xmlTextReaderMoveToNextAttribute(reader) == 1) {
    if (!out.empty()) out += ' ';
    out += Text(xmlTextReaderConstName(reader));
    out += "=\"";
    for (char c : Text(xmlTextReaderConstValue(reader))) {
      if (c == '"') out += "&quot;";
      else if (c == '&') out += "&amp;";
      else if (c == '<') out += "&lt;";
      else out += c;
    }
    out += '"';
  }
  xmlTextReaderMoveToElement(reader);
  return out;
}

// The document type declaration as the parser understood it (internal subset
// included, entity texts unexpanded).
std::string DoctypeText(xmlTextReaderPtr reader) {
  xmlNodePtr node = xmlTextReaderCurrentNode(reader);
  if (!node) return {};
  std::string out;
  xmlBufferPtr buffer = xmlBufferCreate();
  if (!buffer) return out;
  if (xmlNodeDump(buffer, node->doc, node, 0, 0) >= 0) out = Text(xmlBufferContent(buffer));
  xmlBufferFree(buffer);
  return out;
}

}  // namespace

struct Tinf_Parser::Reader {
  ~Reader() {
    if (reader) xmlFreeTextReader(reader);
  }
  xmlTextReaderPtr reader = nullptr;
};

struct Tinf_Parser::Node {
  int type = 0;
  bool empty = false;
  std::string name;
  std::string value;
};

Tinf_Parser::Tinf_Parser() {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });
}

Tinf_Parser::~Tinf_Parser() = default;

std::int32_t Tinf_Parser::QueryInterface(const TGUID& iid, void** object) noexcept {
  if (!object) return 1;
  if (iid == IUnknown::IID || iid == IXMLParsePlugin_V1::IID) {
    AddRef();
    *object = static_cast<IXMLParsePlugin_V1*>(this);
    return 0;
  }
  *object = nullptr;
  return 1;
}

std::int32_t Tinf_Parser::Release() noexcept {
  const std::int32_t n = refs_.drop();
  if (n == 0) delete this;
  return n;
}

std::int32_t Tinf_Parser::LoadFromFile(const char* fileName) noexcept {
  try {
    messagesLeft_ = kMaxLogged;
    MessageScope messages(messagesLeft_);
    std::string bytes;
    if (!fileName || !ReadWholeFile(fileName, bytes)) {
      Load({});
      return 1;
    }
    return Load(std::move(bytes)) ? 0 : 1;
  } catch (...) {
    return 1;
  }
}

std::int32_t Tinf_Parser::LoadFromString(const char* xml) noexcept {
  try {
    messagesLeft_ = kMaxLogged;
    MessageScope messages(messagesLeft_);
    return Load(xml ? std::string(xml) : std::string()) ? 0 : 1;
  } catch (...) {
    return 1;
  }
}

std::int32_t Tinf_Parser::SetEncoding(std::uint8_t flag) noexcept {
  normalize_ = flag == 0;
  return 0;
}

std::int32_t Tinf_Parser::Scan() noexcept {
  try {
    MessageScope messages(messagesLeft_);
    return ScanPart() ? 0 : 1;
  } catch (...) {
    SetPart(ptNone, {}, {});
    return 1;
  }
}

std::int32_t Tinf_Parser::GetCurName(const char** text) noexcept {
  if (text) *text = name_.c_str();
  return 0;
}

std::int32_t Tinf_Parser::GetCurContent(const char** text) noexcept {
  if (text) *text = content_.c_str();
  return 0;
}

bool Tinf_Parser::Load(std::string bytes) {
  reader_.reset();
  pending_.reset();
  SetPart(ptNone, {}, {});
  document_ = std::move(bytes);
  std::string declaration;
  prologDue_ = FindDeclaration(document_, declaration);
  // Text written by other users may be code page 949 without saying so; read
  // it as such rather than stop at its first byte.
  const char* encoding = nullptr;
  if (declaration.find("encoding") == std::string::npos && !IsValidUtf8(document_)) encoding = "CP949";
  if (document_.size() > static_cast<size_t>(INT32_MAX)) return false;
  auto reader = std::make_unique<Reader>();
  reader->reader = xmlReaderForMemory(document_.data(), static_cast<int>(document_.size()), nullptr, encoding,
                                      kReaderOptions);
  if (!reader->reader) return false;
  xmlTextReaderSetErrorHandler(reader->reader, SilentError, nullptr);
  reader_ = std::move(reader);
  return true;
}

bool Tinf_Parser::NextNode(Node& node) {
  if (pending_) {
    node = std::move(*pending_);
    pending_.reset();
    return true;
  }
  if (!reader_) return false;
  xmlTextReaderPtr r = reader_->reader;
  if (xmlTextReaderRead(r) != 1) {
    reader_.reset();  // the end, or a document that is not well formed from here on
    return false;
  }
  node.type = xmlTextReaderNodeType(r);
  node.empty = false;
  node.name.clear();
  node.value.clear();
  switch (node.type) {
    case XML_READER_TYPE_ELEMENT:
      node.empty = xmlTextReaderIsEmptyElement(r) == 1;
      node.name = Text(xmlTextReaderConstName(r));
      node.value = AttributeText(r);
      break;
    case XML_READER_TYPE_END_ELEMENT:
    case XML_READER_TYPE_PROCESSING_INSTRUCTION:
      node.name = Text(xmlTextReaderConstName(r));
      node.value = Text(xmlTextReaderConstValue(r));
      break;
    case XML_READER_TYPE_DOCUMENT_TYPE:
      node.name = Text(xmlTextReaderConstName(r));
      node.value = DoctypeText(r);
      break;
    case XML_READER_TYPE_ENTITY_REFERENCE:
      node.value = '&';
      node.value += Text(xmlTextReaderConstName(r));
      node.value += ';';
      break;
    default:
      node.value = Text(xmlTextReaderConstValue(r));
      break;
  }
  return true;
}

bool Tinf_Parser::ScanPart() {
  if (prologDue_) {
    prologDue_ = false;
    std::string declaration;
    FindDeclaration(document_, declaration);
    SetPart(ptXmlProlog, "xml", std::move(declaration));
    return true;
  }
  Node node;
  while (NextNode(node)) {
    switch (node.type) {
      case XML_READER_TYPE_ELEMENT:
        SetPart(node.empty ? ptEmptyTag : ptStartTag, std::move(node.name), std::move(node.value));
        return true;
      case XML_READER_TYPE_END_ELEMENT:
        SetPart(ptEndTag, std::move(node.name), {});
        return true;
      case XML_READER_TYPE_COMMENT:
        SetPart(ptComment, {}, std::move(node.value));
        return true;
      case XML_READER_TYPE_PROCESSING_INSTRUCTION:
        SetPart(ptPI, std::move(node.name), std::move(node.value));
        return true;
      case XML_READER_TYPE_DOCUMENT_TYPE:
        SetPart(ptDtdc, std::move(node.name), std::move(node.value));
        return true;
      case XML_READER_TYPE_CDATA:
        SetPart(ptCData, {}, std::move(node.value));
        return true;
      case XML_READER_TYPE_TEXT:
      case XML_READER_TYPE_WHITESPACE:
      case XML_READER_TYPE_SIGNIFICANT_WHITESPACE:
      case XML_READER_TYPE_ENTITY_REFERENCE: {
        // Everything between two tags is one text part, as a reader of the
        // text would see it.
        std::string text = std::move(node.value);
        Node next;
        while (NextNode(next)) {
          if (next.type != XML_READER_TYPE_TEXT && next.type != XML_READER_TYPE_WHITESPACE &&
              next.type != XML_READER_TYPE_SIGNIFICANT_WHITESPACE && next.type != XML_READER_TYPE_ENTITY_REFERENCE) {
            pending_ = std::make_unique<Node>(std::move(next));
            break;
          }
          text += next.value;
        }
        if (normalize_) {
          text = PackWhiteSpace(text);
          if (text.empty()) continue;
        }
        SetPart(ptContent, {}, std::move(text));
        return true;
      }
      default:
        continue;  // entity ends and the like: nothing a reader of the text sees
    }
  }
  SetPart(ptNone, {}, {});
  return false;
}

// Texts leave as UTF-8 whatever the document held: the declaration is read
// from the raw bytes, and a broken document may bring bytes of its own.
void Tinf_Parser::SetPart(std::int32_t type, std::string name, std::string content) {
  partType_ = type;
  name_ = IsValidUtf8(name) ? std::move(name) : FromExchangeText(name);
  content_ = IsValidUtf8(content) ? std::move(content) : FromExchangeText(content);
}

}  // namespace mirvanel
