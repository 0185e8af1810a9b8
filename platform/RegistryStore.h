// A small typed key/value store that stands in for the system registry. Each
// root is its own tree, kept in a file under ConfigFolder()/registry; the host,
// the plug-ins and the update library each carry a copy of this code and share
// the files, so every change is made under an flock on the root's lock file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mirvanel {

// The numbers match the other platform's root handles, so that scripts and
// update lists that name a root by number keep working.
enum class RegRoot : std::uint32_t {
  ClassesRoot = 0x80000000u,
  CurrentUser = 0x80000001u,
  LocalMachine = 0x80000002u,
};

inline constexpr RegRoot HKEY_CLASSES_ROOT = RegRoot::ClassesRoot;
inline constexpr RegRoot HKEY_CURRENT_USER = RegRoot::CurrentUser;
inline constexpr RegRoot HKEY_LOCAL_MACHINE = RegRoot::LocalMachine;

// Value types, numbered as the other platform numbers them; data is kept raw.
inline constexpr std::uint32_t REG_NONE = 0;
inline constexpr std::uint32_t REG_SZ = 1;
inline constexpr std::uint32_t REG_BINARY = 3;
inline constexpr std::uint32_t REG_DWORD = 4;

// True for the three roots above; any other number names nothing.
bool IsRegRoot(std::uint32_t number);

struct RegValue {
  std::uint32_t type = REG_NONE;
  std::string data;
};

// Key paths are names joined by "\" below the root ("software\mirvanel\config");
// the empty path is the root itself. A path with an empty name in it (leading,
// trailing or doubled "\") names nothing. Key and value names compare ignoring
// ASCII case and keep the spelling they were created with. Every call reads the
// file afresh, so one process sees what another wrote.
class RegistryStore {
public:
  // The store of root under ConfigFolder()/registry.
  explicit RegistryStore(RegRoot root);
  // The store of root in the given folder (tests).
  RegistryStore(RegRoot root, std::string folder);

  // Creates the key and every missing key above it.
  bool CreateKey(std::string_view keyPath);
  bool KeyExists(std::string_view keyPath) const;
  // Deletes a key that has no subkeys, with its values.
  bool DeleteKey(std::string_view keyPath);

  // Creates missing keys, then sets the value (an empty name is the default value).
  bool SetValue(std::string_view keyPath, std::string_view name, std::uint32_t type,
                std::string_view data);
  std::optional<RegValue> GetValue(std::string_view keyPath, std::string_view name) const;
  bool DeleteValue(std::string_view keyPath, std::string_view name);

  // The file that holds this root's tree ("" for an unknown root).
  std::string FilePath() const;

private:
  RegRoot root_;
  std::string folder_;  // empty: ConfigFolder()/registry at the time of each call
};

}  // namespace mirvanel
