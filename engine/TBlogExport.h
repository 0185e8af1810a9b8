// Reads the blog host's export file post by post without holding it in
// memory: exports of large blogs run to hundreds of megabytes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace mirvanel {

struct TBlogExportPost {
  std::string id;
  std::string content;        // entities decoded once, as the XML says
  std::int64_t published = 0;  // Unix seconds as the export gives them; 0 when not a number
  std::string category;
};

class TBlogExport {
public:
  // Called for every <post>; returning false stops the reading (cancel).
  using PostHandler = std::function<bool(const TBlogExportPost&)>;

  // Reads the file; only <id>, <content>, <published> and <category> that are
  // direct children of a <post> count, so a comment's id or content never
  // replaces the post's. False, with an error text, when the file cannot be
  // opened, is not one complete document or its root is not <blog>; a stop by the handler gives false
  // with an empty error text.
  static bool Read(const std::string& path, const PostHandler& onPost, std::string& error);
};

}  // namespace mirvanel
