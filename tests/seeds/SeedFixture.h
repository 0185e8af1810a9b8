// Builds seed bytes field by field from the format table, with its own
// scrambler, so the reader and writer are checked against something that
// shares no code with them. Names and texts go in as raw bytes: the test
// decides whether they are code page 949 or UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mirvanel::test {

class SeedBytes {
public:
  SeedBytes& U32(std::uint32_t v) { return Raw(&v, 4); }
  SeedBytes& I32(std::int32_t v) { return Raw(&v, 4); }
  SeedBytes& I64(std::int64_t v) { return Raw(&v, 8); }
  SeedBytes& F64(double v) { return Raw(&v, 8); }
  SeedBytes& Str(std::string_view bytes) {
    I32(static_cast<std::int32_t>(bytes.size()));
    bytes_.append(bytes);
    return *this;
  }
  // A string whose stored length the test chooses (hostile lengths).
  SeedBytes& StrWithLength(std::int32_t length, std::string_view bytes) {
    I32(length);
    bytes_.append(bytes);
    return *this;
  }
  SeedBytes& Scrambled(std::string_view bytes) { return Str(Scramble(bytes)); }
  const std::string& bytes() const { return bytes_; }

  // 16-bit autokey XOR with key 0x71E4, as upper-case hex.
  static std::string Scramble(std::string_view plain) {
    static const char kHex[] = "0123456789ABCDEF";
    std::uint16_t k = 0x71E4;
    std::string out;
    for (unsigned char p : plain) {
      unsigned char c = static_cast<unsigned char>(p ^ (k >> 8));
      out += kHex[c >> 4];
      out += kHex[c & 15];
      k = static_cast<std::uint16_t>(k + c);
      k = static_cast<std::uint16_t>(k * 0x1B3F);
      k = static_cast<std::uint16_t>(k + 0x4C6D);
    }
    return out;
  }

private:
  SeedBytes& Raw(const void* p, std::size_t n) {
    bytes_.append(static_cast<const char*>(p), n);
    return *this;
  }
  std::string bytes_;
};

struct FixtureFile {
  std::string name;  // raw bytes before scrambling
  std::int64_t size = 0;
  double date = 0;
  std::vector<std::string> parts;
};

// A whole, well-formed seed of the given version (0, 1 or 2).
inline std::string MakeSeed(std::int32_t version, std::string_view title, std::string_view description,
                            const std::vector<FixtureFile>& files) {
  SeedBytes b;
  b.U32(60487).I32(version);
  if (version == 2) b.Str(title).Str(description);
  b.I32(static_cast<std::int32_t>(files.size()));
  for (const FixtureFile& f : files) {
    b.Scrambled(f.name);
    if (version == 2)
      b.I64(f.size).F64(f.date);
    else
      b.I32(static_cast<std::int32_t>(f.size));
    b.I32(static_cast<std::int32_t>(f.parts.size()));
    for (const std::string& p : f.parts) b.Scrambled(p);
  }
  return b.bytes();
}

// "한글.mp3" in both encodings, and a name code page 949 cannot hold.
inline const std::string kKoreanCp949 = "\xC7\xD1\xB1\xDB.mp3";
inline const std::string kKoreanUtf8 = "\xED\x95\x9C\xEA\xB8\x80.mp3";
inline const std::string kEmojiUtf8 = "\xF0\x9F\x98\x80 clip.avi";

}  // namespace mirvanel::test
