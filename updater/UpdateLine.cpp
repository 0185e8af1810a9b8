/*
 * Parses one line of the update list into an UpdateLine. A leading "#" makes a comment, exactly
 * three comma fields starting with "{registry}" make a registry line, and six or more fields make
 * a file line. Any other line is unscrambled and decoded, then split again; with fewer than six
 * fields it stays a Skip line.
 */
#include "updater/UpdateLine.h"

#include <climits>

#include "common/FieldScrambler.h"
#include "common/TextHelpers.h"
#include "platform/TextCodec.h"

namespace mirvanel::updater {
namespace {

std::string LineBreaks(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    // "a<br>b" becomes "a", a line break, "b"; adding 3 plus the loop's step moves past the tag.
    if (text.substr(i, 4) == "<br>") {
      out.push_back('\n');
      i += 3;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::string Slashes(std::string text) {
  for (char& c : text)
    if (c == '\\') c = '/';
  return text;
}

UpdateLine FileLine(const std::vector<std::string>& f, bool scrambled) {
  UpdateLine l;
  l.kind = UpdateLine::Kind::File;
  l.scrambled = scrambled;
  l.folder = Slashes(f[0]);
  l.name = Slashes(f[1]);
  l.versionKey = f[2];
  l.version = f[3];
  l.code = ParseActionCode(f[4]);
  l.address = f[5];
  // Field 7 counts as a message even when empty, but "a,b,c,d,1,u," has only six fields because
  // SplitString drops an empty last piece.
  if (f.size() > 6) {
    l.hasMessage = true;
    l.message = LineBreaks(f[6]);
  }
  if (f.size() > 7) l.hash = f[7];
  return l;
}

}  // namespace

std::vector<std::string> SplitListLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    // CR LF counts as one break: "a\r\nb" gives two lines, while "a\n\nb" gives "a", "", "b".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

int ParseActionCode(std::string_view field) {
  while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
  while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
  bool negative = false;
  if (!field.empty() && (field.front() == '-' || field.front() == '+')) {
    negative = field.front() == '-';
    field.remove_prefix(1);
  }
  if (field.empty()) return 0;
  long long value = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + (c - '0');
    // Checked after every digit, so a long number returns 0 before it can overflow; "-7" gives -7
    // and "12x" gives 0.
    if (value > INT_MAX) return 0;
  }
  return static_cast<int>(negative ? -value : value);
}

UpdateLine ParseUpdateLine(std::string_view line) {
  UpdateLine l;
  if (!line.empty() && line.front() == '#') {
    l.kind = UpdateLine::Kind::Comment;
    return l;
  }
  std::vector<std::string> fields;
  SplitString(line, fields, ',');
  if (fields.size() == 3 && fields[0] == "{registry}") {
    l.kind = UpdateLine::Kind::Registry;
    l.regPath = fields[1];
    l.regValue = fields[2];
    return l;
  }
  if (fields.size() >= 6) return FileLine(fields, false);
  // Registry lines are never scrambled: what unscrambles can only be a file line.
  std::string plain = FromExchangeText(DecryptStr(line, kScrambleKey));
  fields.clear();
  SplitString(plain, fields, ',');
  if (fields.size() < 6) return l;
  return FileLine(fields, true);
}

}  // namespace mirvanel::updater
