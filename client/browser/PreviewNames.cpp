/*
 * Derives the names and addresses of a preview: the file kind from its extension against three
 * ";"-separated lists, an FNV-1a hash that tells stored versions apart, a bounded seed file name,
 * and the seed server and player page addresses. The query values are URL-encoded with
 * EncodeQueryValue.
 */
#include "client/browser/PreviewNames.h"

#include <cstdio>

#include "common/TextHelpers.h"
#include "engine/TSimpleConfig.h"

namespace mirvanel {

namespace {

constexpr std::size_t kMaxSeedNameBytes = 50;

// Each piece is lowercased before it is compared; the caller passes an extension that is already
// lowercased.
bool ListHolds(std::string_view list, const std::string& ext) {
  std::vector<std::string> pieces;
  SplitString(list, pieces, ';');
  for (const std::string& piece : pieces)
    if (LowerCase(piece) == ext) return true;
  return false;
}

}  // namespace

// Only the part after the last '/' is searched for a dot, so "dir.v/file" gives "" and
// "a/b.tar.gz" gives ".gz", dot included.
std::string FileExtension(std::string_view fileName) {
  const std::size_t slash = fileName.find_last_of('/');
  const std::string_view base = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
  const std::size_t dot = base.find_last_of('.');
  return dot == std::string_view::npos ? std::string() : std::string(base.substr(dot));
}

int FileKindOf(std::string_view fileName, std::string_view images, std::string_view music, std::string_view movies) {
  const std::string ext = LowerCase(FileExtension(fileName));
  // An empty piece of a list must not claim every file without an extension.
  if (ext.empty()) return kKindOther;
  // Lists are tried in order, so an extension in both images and music counts as an image.
  if (ListHolds(images, ext)) return kKindImage;
  if (ListHolds(music, ext)) return kKindMusic;
  if (ListHolds(movies, ext)) return kKindMovie;
  return kKindOther;
}

int FileKind(std::string_view fileName, const TSimpleConfig& settings) {
  return FileKindOf(fileName, settings.c_preview_image.get(), settings.c_preview_music.get(),
                    settings.c_preview_movie.get());
}

std::string StoredVersionHash(const std::vector<std::string>& identity) {
  // FNV-1a over the pieces with a separator, so ("ab","c") differs from ("a","bc").
  std::uint32_t h = 2166136261u;
  for (const std::string& piece : identity) {
    for (unsigned char c : piece) h = (h ^ c) * 16777619u;
    // A 0xFF byte is folded in after each piece as the separator.
    h = (h ^ 0xFFu) * 16777619u;
  }
  // Nine bytes: eight hex digits plus the terminating NUL.
  char text[9];
  std::snprintf(text, sizeof text, "%08x", h);
  return text;
}

std::string TemporarySeedName(std::string_view postid, std::int64_t size, std::string_view fileName,
                              std::string_view hash) {
  std::string raw = std::string(postid) + "-" + std::to_string(size) + "-" + std::string(fileName);
  std::string name;
  RemoveInvalidFileChars(raw, name);
  std::string clean;
  for (char c : name)
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) clean += c;
  std::string shortened = clean;
  // Calls ShortenMiddleWide with a target of n, lowering n by one until the result is at most 50
  // bytes or n has passed 0.
  for (int n = int(kMaxSeedNameBytes); shortened.size() > kMaxSeedNameBytes && n >= 0; --n)
    ShortenMiddleWide(clean, n, shortened);
  // The hash and the ".mirvanel" suffix come after the shortening, so they do not count toward the
  // 50 bytes.
  return shortened + "-" + std::string(hash) + ".mirvanel";
}

std::string EncodeQueryValue(std::string_view text) {
  std::string out;
  URLEncode(text, false, out);
  return out;
}

std::string SeedServerAddress(int port, std::string_view seedPath) {
  // The seed server is always addressed on the loopback interface.
  return "http://127.0.0.1:" + std::to_string(port) + "/?seed=" + EncodeQueryValue(seedPath);
}

std::string PlayerPageQuery(int kind, std::string_view playUrl, std::string_view title) {
  const std::string rest = "playurl=" + EncodeQueryValue(playUrl) + "&title=" + EncodeQueryValue(title);
  switch (kind) {
    case kKindImage: return "type=image&" + rest;
    case kKindMusic: return rest;
    case kKindMovie: return "type=movie&" + rest;
    // Any kind other than the three known ones becomes type=other.
    default: return "type=other&" + rest;
  }
}

}  // namespace mirvanel
