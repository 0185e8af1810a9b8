// The names and addresses a preview is made of: the kind of a file by its
// extension, the temporary seed's file name in the seed cache, the seed
// server's address of a seed and the player page's address.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mirvanel {

class TSimpleConfig;

enum FilePreviewKind { kKindOther = 0, kKindImage = 1, kKindMusic = 2, kKindMovie = 3 };

// ".ext" of the last path segment, or "" when it has none.
std::string FileExtension(std::string_view fileName);
// The first list (";"-separated extensions, ignoring case) holding the
// extension: images 1, music 2, movies 3; none (or no extension) 0.
int FileKindOf(std::string_view fileName, std::string_view images, std::string_view music, std::string_view movies);
int FileKind(std::string_view fileName, const TSimpleConfig& settings);

// Eight hex digits that tell one stored version of a file from another: of
// its part addresses when they are known, else of its catalogue identity.
std::string StoredVersionHash(const std::vector<std::string>& identity);

// "<post id>-<size>-<name>", shortened in the middle to at most 50 bytes,
// then "-<hash>.mirvanel". Every byte that could leave the seed cache or
// break a file name (path separators, control bytes) is taken out first.
std::string TemporarySeedName(std::string_view postid, std::int64_t size, std::string_view fileName,
                              std::string_view hash);

// URL encoding with "%20" for blanks.
std::string EncodeQueryValue(std::string_view text);
// "http://127.0.0.1:<port>/?seed=<path>".
std::string SeedServerAddress(int port, std::string_view seedPath);
// The query of the player page for a file kind: music has no type key.
std::string PlayerPageQuery(int kind, std::string_view playUrl, std::string_view title);

}  // namespace mirvanel
