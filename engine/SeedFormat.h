// The seed file: a small binary description of stored files that other copies
// of the program read, so its bytes are fixed. Little-endian; a string is a
// 32-bit byte length and that many bytes. Header: magic, version, then (version
// 2) title and description, then the file count; per file: the scrambled name,
// the size (64-bit in version 2, else 32-bit), the date (version 2), the part
// count and that many scrambled part addresses. docs/seeds.md has the table.
//
// Texts are UTF-8 here and the exchange code page in the file: code page 949
// when the text converts without loss and is not also UTF-8, else UTF-8
// (ToExchangeText); read back
// as UTF-8 when the bytes are valid UTF-8, else as code page 949.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/PluginRecords.h"

namespace mirvanel {

inline constexpr std::uint32_t kSeedMagic = 60487;
inline constexpr std::int32_t kSeedVersion = 2;
// A seed lists a few files; anything larger is not one, and reading it whole
// into memory must stay cheap.
inline constexpr std::int64_t kSeedMaxBytes = 16 * 1024 * 1024;
// Files and part addresses together. Each costs far more parsed than the four
// bytes an empty one takes in the file, so their count is what bounds the
// memory a parsed seed takes; this many parts of 1 MB describe 256 GB.
inline constexpr std::int64_t kSeedMaxItems = 256 * 1024;

inline constexpr std::string_view kSeedMissingText = "파일이 없거나 지원하지 않는 형식입니다.";
inline constexpr std::string_view kSeedNotSeedText = "알맹이파일이 아닙니다.";
inline constexpr std::string_view kSeedTooNewText =
    "프로그램에서 지원되는 버젼보다 높습니다.\r\n프로그램을 업데이트하시기 바랍니다.";
inline constexpr std::string_view kSeedTruncatedText = "알맹이파일이 손상되었습니다. (데이터가 중간에 끝납니다)";
inline constexpr std::string_view kSeedBadValueText = "알맹이파일이 손상되었습니다. (음수인 길이, 개수 또는 크기)";
inline constexpr std::string_view kSeedTooManyText = "알맹이파일이 손상되었습니다. (파일이나 주소가 너무 많습니다)";

// One file listed in a seed.
struct SeedEntry {
  std::string name;            // plain text
  std::int64_t size = 0;       // bytes
  std::int32_t partCount = 0;  // as stored; the address list is what is fetched
  TDateTime date = 0;          // 0 for seeds below version 2
  std::vector<std::string> parts;
};

struct SeedContent {
  std::string title;
  std::string description;
  std::vector<SeedEntry> files;
};

// Parses a whole seed. Empty result on success, else the error text; the
// files read whole before the error stay in content.
std::string ParseSeed(std::string_view bytes, SeedContent& content);

// Builds a seed image one file at a time, so a writer can stop between files.
class SeedImage {
public:
  SeedImage(std::string_view title, std::string_view description, std::int32_t fileCount);

  // Writes entry.partCount as given, then every address of entry.parts.
  void AddFile(const SeedEntry& entry);

  const std::string& Bytes() const { return bytes_; }

private:
  void PutInt32(std::int32_t v);
  void PutString(std::string_view bytes);
  std::string bytes_;
};

// The scrambled exchange form of a name or address, and back.
std::string ScrambleSeedText(std::string_view utf8);
std::string UnscrambleSeedText(std::string_view stored);

}  // namespace mirvanel
