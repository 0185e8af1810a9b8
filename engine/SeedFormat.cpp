/*
 * Reads and writes the seed layout. ParseSeed walks a SeedCursor over the bytes; the cursor
 * bounds-checks every field, caps files and addresses together, and keeps the first error text.
 * ReadEntry reads one file record in the layout of the seed's version. SeedImage appends the same
 * fields in the current layout, so an image parses back only after AddFile has been called as many
 * times as the constructor's fileCount. Names and addresses pass through the scramble pair, while
 * the title and description are only converted to the exchange code page.
 */
#include "engine/SeedFormat.h"

#include <bit>
#include <cstring>

#include "common/FieldScrambler.h"
#include "platform/TextCodec.h"

namespace mirvanel {

// Fields are copied to and from memory as raw bytes, so the native byte order must match the
// file's.
static_assert(std::endian::native == std::endian::little, "seed files are little-endian");

namespace {

// Blanks and control characters at both ends, as the title and description
// have always been trimmed.
std::string TrimBlanks(std::string_view s) {
  // Every byte up to ' ' counts as blank, so tab, CR and LF are trimmed too.
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
  return std::string(s.substr(b, e - b));
}

// Reads fields off the image; every length is checked against what is left
// before anything is allocated, so a hostile length costs nothing.
class SeedCursor {
public:
  explicit SeedCursor(std::string_view bytes) : rest_(bytes) {}

  // Every fixed-size read goes through here. A short rest fails without touching out.
  bool Take(void* out, std::size_t n) {
    if (rest_.size() < n) return Fail(kSeedTruncatedText);
    std::memcpy(out, rest_.data(), n);
    rest_.remove_prefix(n);
    return true;
  }
  bool UInt32(std::uint32_t& v) { return Take(&v, sizeof v); }
  bool Int32(std::int32_t& v) { return Take(&v, sizeof v); }
  bool Int64(std::int64_t& v) { return Take(&v, sizeof v); }
  bool Double(double& v) { return Take(&v, sizeof v); }

  bool NonNegative32(std::int32_t& v) {
    if (!Int32(v)) return false;
    // A negative value records the bad-value error.
    return v >= 0 || Fail(kSeedBadValueText);
  }

  bool String(std::string& out) {
    std::int32_t len = 0;
    if (!NonNegative32(len)) return false;
    // len was already checked to be non-negative, so the cast cannot wrap.
    if (rest_.size() < static_cast<std::size_t>(len)) return Fail(kSeedTruncatedText);
    out.assign(rest_.data(), static_cast<std::size_t>(len));
    rest_.remove_prefix(static_cast<std::size_t>(len));
    return true;
  }

  // Counts one file or address against kSeedMaxItems.
  bool Item() {
    // items_ counts across the whole parse, so files and addresses share the single kSeedMaxItems
    // limit.
    if (++items_ <= kSeedMaxItems) return true;
    return Fail(kSeedTooManyText);
  }

  bool Fail(std::string_view text) {
    // Only the first failure's text is kept; later Fail calls leave it as it is.
    if (error_.empty()) error_ = text;
    return false;
  }
  const std::string& Error() const { return error_; }

private:
  std::string_view rest_;
  std::string error_;
  std::int64_t items_ = 0;
};

// Reads one file record. On failure e may hold part of the record, and the caller drops it.
bool ReadEntry(SeedCursor& in, std::int32_t version, SeedEntry& e) {
  std::string raw;
  if (!in.String(raw)) return false;
  e.name = UnscrambleSeedText(raw);
  if (version >= 2) {
    if (!in.Int64(e.size)) return false;
  } else {
    std::int32_t small = 0;
    if (!in.Int32(small)) return false;
    // Versions below 2 store a 32-bit size. It is widened here so a negative value is still caught
    // below.
    e.size = small;
  }
  if (e.size < 0) return in.Fail(kSeedBadValueText);
  // Only version 2 stores a date; older entries keep 0.
  if (version >= 2 && !in.Double(e.date)) return false;
  if (!in.NonNegative32(e.partCount)) return false;
  // No reserve from the stored count: the loop ends at the first address
  // the data does not hold.
  for (std::int32_t i = 0; i < e.partCount; ++i) {
    // Each address counts as one item before its string is read.
    if (!in.Item() || !in.String(raw)) return false;
    e.parts.push_back(UnscrambleSeedText(raw));
  }
  return true;
}

}  // namespace

// Converts UTF-8 to the exchange code page, then scrambles it with the fixed key.
// UnscrambleSeedText undoes the two steps in reverse order.
std::string ScrambleSeedText(std::string_view utf8) {
  return EncryptStr(ToExchangeText(utf8), kScrambleKey);
}

std::string UnscrambleSeedText(std::string_view stored) {
  return FromExchangeText(DecryptStr(stored, kScrambleKey));
}

std::string ParseSeed(std::string_view bytes, SeedContent& content) {
  SeedCursor in(bytes);
  std::uint32_t magic = 0;
  if (!in.UInt32(magic)) return in.Error();
  if (magic != kSeedMagic) return std::string(kSeedNotSeedText);
  std::int32_t version = 0;
  if (!in.Int32(version)) return in.Error();
  // Only versions above kSeedVersion are refused. Lower ones are read in their older layouts,
  // without a title or description.
  if (version > kSeedVersion) return std::string(kSeedTooNewText);
  if (version == 2) {
    std::string title, description;
    if (!in.String(title) || !in.String(description)) return in.Error();
    content.title = TrimBlanks(FromExchangeText(title));
    content.description = TrimBlanks(FromExchangeText(description));
  }
  std::int32_t count = 0;
  if (!in.NonNegative32(count)) return in.Error();
  for (std::int32_t i = 0; i < count; ++i) {
    SeedEntry e;
    if (!in.Item() || !ReadEntry(in, version, e)) return in.Error();
    // An entry is added only after it was read whole, so content holds every complete file that
    // came before an error.
    content.files.push_back(std::move(e));
  }
  // An empty string means success.
  return {};
}

// Always writes version kSeedVersion, so the title and description are always present and entries
// use the 64-bit size and the date.
SeedImage::SeedImage(std::string_view title, std::string_view description, std::int32_t fileCount) {
  std::uint32_t magic = kSeedMagic;
  bytes_.append(reinterpret_cast<const char*>(&magic), sizeof magic);
  PutInt32(kSeedVersion);
  PutString(ToExchangeText(title));
  PutString(ToExchangeText(description));
  // The count is fixed here; ParseSeed reads exactly this many entries after it.
  PutInt32(fileCount);
}

void SeedImage::AddFile(const SeedEntry& entry) {
  PutString(ScrambleSeedText(entry.name));
  bytes_.append(reinterpret_cast<const char*>(&entry.size), sizeof entry.size);
  bytes_.append(reinterpret_cast<const char*>(&entry.date), sizeof entry.date);
  PutInt32(entry.partCount);
  for (const std::string& address : entry.parts) PutString(ScrambleSeedText(address));
}

void SeedImage::PutInt32(std::int32_t v) { bytes_.append(reinterpret_cast<const char*>(&v), sizeof v); }

void SeedImage::PutString(std::string_view bytes) {
  // The length prefix is a signed 32-bit byte count, matching what String reads back.
  PutInt32(static_cast<std::int32_t>(bytes.size()));
  bytes_.append(bytes);
}

}  // namespace mirvanel
