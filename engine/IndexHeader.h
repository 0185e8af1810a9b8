// Reading the first line of an index post: "<value>HEX</value>…", where HEX
// unscrambles to "[::FILES::] <size>-<parts>-<name>". The rebuild and the
// rename both read it; other copies of the program wrote most of them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace mirvanel {

struct IndexHeader {
  std::int64_t size = 0;
  std::int64_t parts = 0;
  std::string name;  // UTF-8

  // The fields every stored file has; a header without them is no file of ours.
  bool valid() const { return size != 0 && parts != 0 && !name.empty(); }
};

// The unscrambled header bytes of a post body: the text between the first
// "<value>" and the following "</value>" (case-insensitive), unscrambled with
// the program's key. Empty when either mark is missing or the hex is bad.
std::string IndexHeaderBytes(std::string_view description);

// True when the unscrambled header begins with "[::FILES::]".
bool IsIndexHeader(std::string_view headerBytes);

// Parses "[::FILES::] size-parts-name" with the given markers removed: every
// "[::FILES::]" when removeAll (the export way), else only the first. The name
// follows the read rule (UTF-8 when valid, else code page 949). Numbers that do
// not parse give 0, which valid() rejects.
IndexHeader ParseIndexHeader(std::string_view headerBytes, bool removeAll);

}  // namespace mirvanel
