// Deflated fixtures for the archive tests, packed by zlib itself.
#pragma once

#include <zlib.h>

#include <string>

namespace mirvanel::test {

// data deflated at level 6; windowBits as zlib takes them (negative: raw,
// above 15: with a gzip wrapper).
inline std::string Deflate(const std::string& data, int windowBits) {
  std::string packed(compressBound(static_cast<uLong>(data.size())) + 64, '\0');
  z_stream z{};
  deflateInit2(&z, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(packed.data());
  z.avail_out = static_cast<uInt>(packed.size());
  deflate(&z, Z_FINISH);
  packed.resize(z.total_out);
  deflateEnd(&z);
  return packed;
}

}  // namespace mirvanel::test
