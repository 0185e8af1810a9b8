// One line of the update list, read the way every copy of the program reads it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mirvanel::updater {

struct UpdateLine {
  enum class Kind { Skip, Comment, Registry, File };
  Kind kind = Kind::Skip;
  bool scrambled = false;

  // Registry line: a value path below the local-machine root and its text.
  std::string regPath;
  std::string regValue;

  // File line. Folder and name already have "\" turned into "/".
  std::string folder;
  std::string name;
  std::string versionKey;
  std::string version;
  int code = 0;
  std::string address;
  bool hasMessage = false;
  std::string message;  // "<br>" already turned into a line break
  std::string hash;     // field 7 as given, "" when absent
};

// Lines split at CR LF, LF or CR.
std::vector<std::string> SplitListLines(std::string_view text);

// The action code field: decimal, anything else counts as 0.
int ParseActionCode(std::string_view field);

// Reads one line of list text (already decoded to UTF-8); a line that is
// neither comment, registry nor file line is unscrambled and decoded by the
// list read rule before it is split again.
UpdateLine ParseUpdateLine(std::string_view line);

}  // namespace mirvanel::updater
