/*
 * Streams an export file through libxml2's text reader one node at a time and hands each finished
 * post to the caller. postDepth marks the open post, and field with fieldDepth marks the direct
 * child whose text is being gathered. Text is appended, because the reader may split one value
 * into several text and CDATA nodes. The gathered published text becomes seconds when the post
 * closes, just before the handler runs.
 */
#include "engine/TBlogExport.h"

#include <libxml/xmlreader.h>

#include <charconv>
#include <cstring>
#include <memory>

namespace mirvanel {
namespace {

enum class Field { None, Id, Content, Published, Category };

constexpr const char* kRootName = "blog";

// Exact match on lowercase names; callers pass names through Lower first.
Field FieldOf(const char* name) {
  if (std::strcmp(name, "id") == 0) return Field::Id;
  if (std::strcmp(name, "content") == 0) return Field::Content;
  if (std::strcmp(name, "published") == 0) return Field::Published;
  if (std::strcmp(name, "category") == 0) return Field::Category;
  return Field::None;
}

// Trims bytes at or below the blank, then needs all the rest to be one decimal integer: " 42 "
// gives 42, while "42a" or an empty text gives 0.
std::int64_t ParseSeconds(const std::string& text) {
  size_t b = 0, e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= ' ') --e;
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(text.data() + b, text.data() + e, v);
  return (ec == std::errc() && end == text.data() + e) ? v : 0;
}

// ASCII-only lowering, so <POST> and <Post> match like <post>; a null name gives an empty string.
std::string Lower(const xmlChar* name) {
  std::string s = name ? reinterpret_cast<const char*>(name) : "";
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Keeps the first parser message for the error text instead of printing it.
void KeepError(void* context, xmlErrorPtr e) {
  // Only the first message is kept, with trailing line breaks removed so it fits inside the
  // one-line error text.
  auto* message = static_cast<std::string*>(context);
  if (message->empty() && e && e->message) {
    *message = e->message;
    while (!message->empty() && (message->back() == '\n' || message->back() == '\r')) message->pop_back();
  }
}

}  // namespace

bool TBlogExport::Read(const std::string& path, const PostHandler& onPost, std::string& error) {
  error.clear();
  // No network, no DTD, no entity expansion beyond the predefined ones.
  std::unique_ptr<xmlTextReader, void (*)(xmlTextReaderPtr)> reader(
      xmlReaderForFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING),
      xmlFreeTextReader);
  if (!reader) {
    error = path + " 파일을 열 수 없습니다.";
    return false;
  }
  std::string parserMessage;
  xmlTextReaderSetStructuredErrorHandler(reader.get(), KeepError, &parserMessage);

  int postDepth = -1;  // depth of the open <post>, -1 outside
  int fieldDepth = -1;
  Field field = Field::None;
  TBlogExportPost post;
  std::string published;

  int r;
  while ((r = xmlTextReaderRead(reader.get())) == 1) {
    int type = xmlTextReaderNodeType(reader.get());
    int depth = xmlTextReaderDepth(reader.get());
    if (type == XML_READER_TYPE_ELEMENT) {
      std::string name = Lower(xmlTextReaderConstLocalName(reader.get()));
      // An empty element produces no end-element node, so an empty <post/> is never opened and
      // yields no post.
      bool empty = xmlTextReaderIsEmptyElement(reader.get());
      // Any other document (a login page that happens to be XML, an error
      // reply) holds no posts, which must not read as a blog without files.
      if (depth == 0 && name != kRootName) {
        error = "the file is not a blog export (its root is <" + name + ">)";
        return false;
      }
      if (postDepth < 0) {
        if (name == "post" && !empty) {
          postDepth = depth;
          post = TBlogExportPost();
          published.clear();
        }
      } else if (depth == postDepth + 1 && !empty) {
        field = FieldOf(name.c_str());
        fieldDepth = field == Field::None ? -1 : depth;
      }
    } else if (type == XML_READER_TYPE_TEXT || type == XML_READER_TYPE_CDATA ||
               type == XML_READER_TYPE_SIGNIFICANT_WHITESPACE || type == XML_READER_TYPE_WHITESPACE) {
      // Text counts only when it sits directly inside the field element, so text of elements
      // nested deeper in it is skipped.
      if (postDepth >= 0 && field != Field::None && depth == fieldDepth + 1) {
        const xmlChar* v = xmlTextReaderConstValue(reader.get());
        const char* text = v ? reinterpret_cast<const char*>(v) : "";
        switch (field) {
          case Field::Id: post.id += text; break;
          case Field::Content: post.content += text; break;
          case Field::Published: published += text; break;
          case Field::Category: post.category += text; break;
          case Field::None: break;
        }
      }
    } else if (type == XML_READER_TYPE_END_ELEMENT) {
      // A field's end is checked before the post's; the two depths differ by one, so they cannot
      // be confused.
      if (postDepth >= 0 && depth == fieldDepth) {
        field = Field::None;
        fieldDepth = -1;
      } else if (postDepth >= 0 && depth == postDepth) {
        post.published = ParseSeconds(published);
        postDepth = -1;
        // A handler returning false stops the read with an empty error, which is how callers tell
        // a cancel from a failure.
        if (!onPost(post)) return false;
      }
    }
  }
  // xmlTextReaderRead returns 0 at the clean end of the document and -1 on a parse error.
  if (r != 0) {
    error = "블로그 백업 파일이 온전한 XML 문서가 아닙니다.";
    if (!parserMessage.empty()) error += " (" + parserMessage + ")";
    return false;
  }
  return true;
}

}  // namespace mirvanel
