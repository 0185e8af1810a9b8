// Text and URL chores every deliverable shares. Positions count from the
// start; helpers that yield text write an out parameter, and those documented
// as "untouched" leave it as the caller set it when they find nothing.
// Texts are UTF-8 bytes; the "Wide" helpers count characters, not bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mirvanel {

// Value of Name= anywhere in Text (a longer name ending in Name matches too),
// up to the next "&". Untouched when Name= is absent.
void GetParamValue(std::string_view text, std::string_view name, std::string& value);
// The Location header's value from raw header text; empty without one ending in CR.
void GetLocationHeader(std::string_view headers, std::string& location);
// Text between the two marks (found ignoring case); empty when either is missing.
void GetBetween(std::string_view text, std::string_view startMark, std::string_view endMark, std::string& result);

// Letters and digits kept; every other byte "%XX" (a blank "+" when plusForBlank).
void URLEncode(std::string_view text, bool plusForBlank, std::string& result);
// "+" a blank, "%XX" its byte; a "%" without two hex digits after it stays as it is.
void URLDecode(std::string_view text, std::string& result);

// Hex digits with an optional trailing "H"; 0 for any other character or empty text.
int64_t HexToInt64(std::string_view text);

// Appends every piece before each delimiter (empty ones too) and the last piece when not empty.
void SplitString(std::string_view text, std::vector<std::string>& list, char delimiter);
// The same with a delimiter text found ignoring case.
void SplitStringByText(std::string_view text, std::vector<std::string>& list, std::string_view delimiter);

// The text after the last "/", "=" or "&"; untouched when there is none.
void GetLastURLPart(std::string_view text, std::string& result);

// Escapes & < > " ' % ( ) + - as entities, "&" first so nothing is escaped twice.
void HTMLSpecialChars(std::string_view text, std::string& result);

// Host of a URL, lower-cased; untouched when "://" is missing.
void GetURLHost(std::string_view url, std::string& host);
// Lower-cased scheme "://" host; untouched when "://" is missing.
void GetURLRoot(std::string_view url, std::string& root);
// The URL up to and including its last "/"; empty when there is none.
void GetURLFolder(std::string_view url, std::string& folder);
// The lower-cased URL cut after its first "?", then up to its last "/";
// a bare "scheme://host" gets a "/" added. Untouched when there is no "/".
void GetBaseURL(std::string_view url, std::string& base);
bool IsValidHostName(std::string_view url);

// Removes \ / : * ? " < > | from a file name.
void RemoveInvalidFileChars(std::string_view name, std::string& result);

// Count random letters "a" to "y" from a per-thread generator.
void RandomChar(int count, std::string& result);

// The first n characters + "..." when the text is longer than n characters.
void TruncateWide(std::string_view utf8, int n, std::string& result);
// The first n/2 characters, "..." and the last n/2 + 2 when longer than n characters.
void ShortenMiddleWide(std::string_view utf8, int n, std::string& result);

// " G", " M", " Kb" with one decimal digit at most (always "."), else " b".
void FormatFileSize(int64_t size, std::string& result);
// "1시간 2분 5초"; hours only above 3600 seconds, minutes only above 60.
void FormatDuration(int seconds, std::string& result);

// ASCII-only case helpers used by the helpers above and their callers.
std::string LowerCase(std::string_view text);
std::string UpperCase(std::string_view text);
std::string Trim(std::string_view text);
// Position of needle in haystack ignoring ASCII case, from start; npos when absent.
size_t FindNoCase(std::string_view haystack, std::string_view needle, size_t start = 0);
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
bool EqualsNoCase(std::string_view a, std::string_view b);
// Replaces every occurrence (ignoring case when asked), scanning left to right
// and never rescanning replaced text.
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to, bool ignoreCase = false);

}  // namespace mirvanel
