/*
 * Keeps an INI file as a list of raw lines, so reading and writing keys leaves every other line,
 * comment and blank as it was. Load or SetText splits the text and remembers a leading UTF-8 BOM
 * and whether the first line ended in CR LF. Text rebuilds the file with that BOM and that line
 * end on every line, and Save writes it atomically. Find locates the first section of a name and a
 * key in it; all reads and writes go through it, comparing names with ASCII case folding.
 */
#include "IniFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/FileIO.h"
#include "platform/Folders.h"

namespace mirvanel {
namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// The name of a "[section]" line, or nothing for any other line.
std::optional<std::string_view> SectionName(std::string_view line) {
  line = Trim(line);
  if (line.empty() || line.front() != '[') return std::nullopt;
  line.remove_prefix(1);
  size_t close = line.find(']');
  // A header without "]" takes the rest of the line as its name; any text after "]" is ignored.
  return Trim(line.substr(0, close));
}

// Splits a "key=value" line; comments and lines without "=" give nothing.
bool KeyLine(std::string_view line, std::string_view& key, std::string_view& value) {
  std::string_view t = Trim(line);
  // Only ";" starts a comment, and only as the first character after blanks.
  if (t.empty() || t.front() == ';') return false;
  size_t eq = t.find('=');
  if (eq == std::string_view::npos) return false;
  key = Trim(t.substr(0, eq));
  value = Trim(t.substr(eq + 1));
  return true;
}

bool ParseInteger(std::string_view s, std::int32_t& out) {
  bool negative = false;
  if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  // "$" and "0x" both mean hex; the sign comes before either, so "-$10" is -16.
  if (!s.empty() && s.front() == '$') {
    base = 16;
    s.remove_prefix(1);
  } else if (s.size() > 1 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty()) return false;
  std::uint64_t v = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return false;
    v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
    // Checked after every digit, so a long number is refused before v can wrap.
    if (v > 0xFFFFFFFFull) return false;
  }
  std::int64_t signedValue;
  if (base == 16) {
    // Hex spells the 32 bits, so "$FFFFFFFF" is -1.
    signedValue = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
  } else {
    signedValue = static_cast<std::int64_t>(v);
  }
  if (negative) signedValue = -signedValue;
  // Decimal "-2147483648" passes, since 2147483648 negated equals INT32_MIN, while "2147483648" is
  // refused.
  if (signedValue < INT32_MIN || signedValue > INT32_MAX) return false;
  out = static_cast<std::int32_t>(signedValue);
  return true;
}

}  // namespace

bool IniFile::Load(const std::string& path) {
  lines_.clear();
  crlf_ = bom_ = false;
  std::string bytes;
  if (!ReadWholeFile(path, bytes, true)) return false;
  SetText(bytes);
  return true;
}

void IniFile::SetText(std::string_view text) {
  lines_.clear();
  crlf_ = false;
  bom_ = text.substr(0, 3) == "\xEF\xBB\xBF";
  if (bom_) text.remove_prefix(3);
  size_t pos = 0;
  bool first = true;
  // CR LF, LF and a lone CR each end a line, as every other reader of the
  // file takes them: a CR kept inside a line would read as one key here and
  // as two there, and a save would carry the difference on.
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    std::string_view line = text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
    bool crlf = end != std::string_view::npos && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
    pos = end == std::string_view::npos ? text.size() : end + (crlf ? 2 : 1);
    // Only the first line's end sets the style; a single line with no end keeps LF.
    if (first && end != std::string_view::npos) crlf_ = crlf;
    first = false;
    lines_.emplace_back(line);
  }
}

std::optional<IniFile::Found> IniFile::Find(std::string_view section, std::string_view key) const {
  std::optional<Found> found;
  for (size_t i = 0; i < lines_.size(); ++i) {
    if (auto name = SectionName(lines_[i])) {
      if (found) break;  // only the first section of that name counts
      if (SameName(*name, section)) found = Found{i, i + 1, std::nullopt};
      continue;
    }
    if (!found) continue;
    // endLine follows each line seen in the section, so it ends just past the section's last line,
    // blank lines included.
    found->endLine = i + 1;
    std::string_view k, v;
    // The first matching key wins; later duplicates are never read or rewritten.
    if (!found->keyLine && KeyLine(lines_[i], k, v) && SameName(k, key)) found->keyLine = i;
  }
  return found;
}

std::optional<std::string> IniFile::Read(std::string_view section, std::string_view key) const {
  auto found = Find(section, key);
  if (!found || !found->keyLine) return std::nullopt;
  std::string_view k, v;
  KeyLine(lines_[*found->keyLine], k, v);
  return std::string(v);
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view def) const {
  auto v = Read(section, key);
  return v ? *v : std::string(def);
}

std::int32_t IniFile::ReadInteger(std::string_view section, std::string_view key, std::int32_t def) const {
  auto v = Read(section, key);
  std::int32_t out;
  // A value that does not parse, or falls outside 32 bits, reads as def, just like a missing key.
  return v && ParseInteger(*v, out) ? out : def;
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool def) const {
  // Any non-zero integer is true; a non-numeric value such as "yes" gives def.
  return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  std::string blanked(value);
  // Line breaks and NUL become blanks so the value stays on its one line when Text joins the
  // lines.
  for (char& c : blanked)
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  std::string clean(Trim(blanked));
  auto found = Find(section, key);
  if (found && found->keyLine) {
    std::string_view k, v;
    KeyLine(lines_[*found->keyLine], k, v);
    // The key keeps its existing spelling and case; blanks around "=" are dropped.
    lines_[*found->keyLine] = std::string(k) + "=" + clean;
    return;
  }
  std::string line = std::string(key) + "=" + clean;
  if (found) {
    // After the section's last non-blank line, so a blank line before the next section stays there.
    size_t at = found->endLine;
    while (at > found->sectionLine + 1 && Trim(lines_[at - 1]).empty()) --at;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), line);
    return;
  }
  // A new section gets one blank line before it unless the file is empty or already ends in a
  // blank line.
  if (!lines_.empty() && !Trim(lines_.back()).empty()) lines_.emplace_back();
  std::string header(1, '[');
  header.append(section).append(1, ']');
  lines_.push_back(std::move(header));
  lines_.push_back(line);
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

std::string IniFile::Text() const {
  std::string out = bom_ ? "\xEF\xBB\xBF" : "";
  const char* eol = crlf_ ? "\r\n" : "\n";
  for (const auto& line : lines_) {
    out += line;
    out += eol;
  }
  return out;
}

bool IniFile::Save(const std::string& path) const {
  std::string target = path;
  char resolved[PATH_MAX];
  struct stat st;
  bool exists = lstat(path.c_str(), &st) == 0;
  // A symlink is resolved so the write goes to the file it points at; when realpath fails the path
  // is used as given.
  if (exists && S_ISLNK(st.st_mode) && realpath(path.c_str(), resolved) != nullptr) target = resolved;
  bool haveMode = stat(target.c_str(), &st) == 0;
  // The existing file's permission bits are kept; a new file gets 0600.
  mode_t mode = haveMode ? (st.st_mode & 07777) : 0600;

  auto slash = target.find_last_of('/');
  // "x.ini" gives ".", "/x.ini" gives "/" and "a/b/x.ini" gives "a/b".
  std::string folder = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  if (!ForceFolders(folder, 0700)) return false;
  return WriteFileAtomic(target, Text(), mode);
}

}  // namespace mirvanel
