/*
 * Reads and writes single registry values through RegistryStore, each addressed by one path that
 * SplitValuePath cuts at its last backslash into key and value name. The typed writers turn
 * strings and integers into the raw bytes that RegWriteValue stores. The typed readers check the
 * stored type through RegReadValue and then turn the bytes back. Integers travel as four
 * little-endian bytes, and strings carry a terminating zero that the reader drops again.
 */
#include "RegistryHelpers.h"

namespace mirvanel {
namespace {

// A path without a backslash fails. For "a\b", LastCharPos gives 2, so key is "a" (the bytes
// before the backslash) and name is "b"; for "a\", name is empty.
bool SplitValuePath(std::string_view path, std::string_view& key, std::string_view& name) {
  int pos = LastCharPos('\\', path);
  if (pos == 0) return false;
  key = path.substr(0, static_cast<size_t>(pos) - 1);
  name = path.substr(static_cast<size_t>(pos));
  return true;
}

}  // namespace

int LastCharPos(char ch, std::string_view text) {
  size_t at = text.rfind(ch);
  // rfind gives an index from 0, so adding one leaves 0 free to mean absent.
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

bool RegWriteValue(RegRoot root, std::string_view path, std::uint32_t type, std::uint32_t size,
                   const void* data) {
  std::string_view key, name;
  if (!SplitValuePath(path, key, name)) return false;
  // A null pointer is accepted only with size 0, which stores an empty value.
  if (data == nullptr && size != 0) return false;
  std::string_view bytes(static_cast<const char*>(data), data ? size : 0);
  return RegistryStore(root).SetValue(key, name, type, bytes);
}

bool RegReadValue(RegRoot root, std::string_view path, std::uint32_t type, std::uint32_t& size,
                  std::string& data) {
  std::string_view key, name;
  if (!SplitValuePath(path, key, name)) return false;
  // A RegistryStore is built for each call, and the found bytes are moved into data rather than
  // copied.
  auto value = RegistryStore(root).GetValue(key, name);
  if (!value || value->type != type) return false;
  size = static_cast<std::uint32_t>(value->data.size());
  data = std::move(value->data);
  return true;
}

bool WriteRegString(RegRoot root, std::string_view path, std::string_view value) {
  std::string bytes(value);
  bytes += '\0';
  return RegWriteValue(root, path, REG_SZ, static_cast<std::uint32_t>(bytes.size()), bytes.data());
}

bool WriteRegInteger(RegRoot root, std::string_view path, std::int32_t value) {
  auto v = static_cast<std::uint32_t>(value);
  // The low byte comes first: 258 becomes 02 01 00 00, and -1 becomes FF FF FF FF.
  unsigned char bytes[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                            static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
  return RegWriteValue(root, path, REG_DWORD, 4, bytes);
}

bool ReadRegString(RegRoot root, std::string_view path, std::string& value) {
  std::uint32_t size = 0;
  std::string data;
  if (!RegReadValue(root, path, REG_SZ, size, data)) return false;
  // Only a terminating zero is dropped: a value written without one (by a
  // script or an update list) keeps its last character.
  if (!data.empty() && data.back() == '\0') data.pop_back();
  value = std::move(data);
  return true;
}

bool ReadRegInteger(RegRoot root, std::string_view path, std::int32_t& value) {
  std::uint32_t size = 0;
  std::string data;
  // A REG_DWORD of any length other than four bytes is rejected, and value stays as it was.
  if (!RegReadValue(root, path, REG_DWORD, size, data) || data.size() != 4) return false;
  auto b = [&](int i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(data[i])); };
  value = static_cast<std::int32_t>(b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24);
  return true;
}

}  // namespace mirvanel
