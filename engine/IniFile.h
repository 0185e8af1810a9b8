// A small INI file with the rules other copies of config.ini were written
// under: section and key names compare ignoring ASCII case, the first match
// wins, values are trimmed. Writing keeps every line it does not change, and
// saving replaces the file in one rename, so an interrupted save never leaves
// half a file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mirvanel {

class IniFile {
public:
  // Reads path; a missing file is an empty one. False (and nothing read) when
  // the file exists but cannot be read, so a save cannot wipe it.
  bool Load(const std::string& path);
  // Takes the file's text as it would be read from disk.
  void SetText(std::string_view text);

  // The value of the first key of that name in the first section of that name.
  std::optional<std::string> Read(std::string_view section, std::string_view key) const;
  std::string ReadString(std::string_view section, std::string_view key, std::string_view def) const;
  // Decimal, "$" or "0x" hex, optional sign; anything else (or out of range) gives def.
  std::int32_t ReadInteger(std::string_view section, std::string_view key, std::int32_t def) const;
  // An integer: 0 false, any other number true, no number def.
  bool ReadBool(std::string_view section, std::string_view key, bool def) const;

  // Replaces the first matching key's value or adds the key at the end of the
  // section (adding the section at the end of the file). Line breaks and zero
  // bytes in value become blanks: they would end the line and start another key.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);
  void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
  void WriteBool(std::string_view section, std::string_view key, bool value);

  // Writes a temporary file beside path (through a symbolic link to its target)
  // and renames it over path; creates the folder when missing.
  bool Save(const std::string& path) const;

  // The file as Save would write it.
  std::string Text() const;

private:
  struct Found {
    size_t sectionLine;  // index of the "[section]" line
    size_t endLine;      // one past the section's last line
    std::optional<size_t> keyLine;
  };
  std::optional<Found> Find(std::string_view section, std::string_view key) const;

  std::vector<std::string> lines_;
  bool crlf_ = false;  // keep the file's own line ends
  bool bom_ = false;
};

}  // namespace mirvanel
