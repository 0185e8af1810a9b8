// Include lines of a script and where each included file's lines ended up in
// the expanded text, so an error line of the expanded text is shown as a line
// of the file the user wrote.
//
// An include line is any line containing /*include "name"*/. Names take "\" or
// "/" between folders; "..\" or "../" climb from the including file's folder
// (once for each occurrence, keeping the text after the last one); a leading
// "/" is absolute; a name with ":\" belongs to another system and is missing.
//
// Lines end at CR, LF, CR LF, U+2028 and U+2029, as the engine counts them.
// Expansion is bounded: nesting depth, and the size of the expanded script,
// so files that include each other many times over end with an error too.
#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mirvanel {

struct IncludeRecord {
  std::string file;  // full path; for the top level the script's own file ("" when unsaved)
  int first = 0;     // 0-based line of the expanded text holding the file's first line
  int last = 0;      // ... and its last line, its own includes included
  int depth = 0;     // 0 top level, 1 included by it, ...
};

class IncludeMap {
public:
  // Deeper nesting than this is refused with a red line.
  static constexpr int kMaxDepth = 32;
  // An include that would make the expanded script larger or longer than
  // this is refused with a red line.
  static constexpr std::size_t kMaxBytes = 16u * 1024 * 1024;
  static constexpr std::size_t kMaxLines = 1000000;

  using PostLine = std::function<void(int type, const std::string& text)>;

  // Expands the include lines of text (the script of file, "" when unsaved).
  // On failure a red line has been posted and nothing is to be evaluated.
  // Expansion ends early (and fails quietly) when stop becomes true.
  bool expand(const std::string& text, const std::string& file, const PostLine& post,
              const std::atomic<bool>* stop = nullptr);

  const std::string& expandedText() const { return expanded_; }
  // In the order each expansion ended: a file's includes before it, the top level last.
  const std::vector<IncludeRecord>& records() const { return records_; }

  // The path an include name refers to from a file in folder; nullopt when
  // the name cannot name a file here.
  static std::optional<std::string> Resolve(const std::string& folder, const std::string& name);
  // The include name in a line, if the line is an include line.
  static std::optional<std::string> IncludeName(const std::string& line);

  // Where an error on a line of the expanded text lies.
  struct Location {
    const IncludeRecord* record = nullptr;
    int localLine = 0;  // 0-based line in the record's file
    // "file,first,last"
    std::string rangeText() const;
    // "name, line 라인, message" (line 1-based, \uXXXX escapes decoded)
    std::string lineText(const std::string& message) const;
  };
  std::optional<Location> locate(int line) const;

  static std::string DecodeEscapes(const std::string& message);

private:
  struct Expansion;
  bool expandLines(const std::vector<std::string>& lines, int depth, const std::string& file, Expansion& run);

  std::string expanded_;
  std::vector<IncludeRecord> records_;
};

}  // namespace mirvanel
