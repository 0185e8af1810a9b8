#include "plugin/javascript/core/IncludeMap.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "platform/TextCodec.h"

namespace mirvanel {

namespace {

// U+2028 and U+2029 in UTF-8.
bool IsSeparatorAt(const std::string& text, std::size_t i) {
  return i + 2 < text.size() && text[i] == '\xE2' && text[i + 1] == '\x80' &&
         (text[i + 2] == '\xA8' || text[i + 2] == '\xA9');
}

bool EndsWithSeparator(const std::string& line) { return line.size() >= 3 && IsSeparatorAt(line, line.size() - 3); }

// Lines as the engine counts them. CR and LF are dropped (the lines are joined
// with CR LF again); U+2028 and U+2029 stay at the end of their line, for in a
// string literal they are characters that a line break would not replace.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (IsSeparatorAt(text, i)) {
      i += 2;
      lines.push_back(text.substr(start, i + 1 - start));
      start = i + 1;
      continue;
    }
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// The size of a regular file; nullopt for anything else.
std::optional<std::uint64_t> RegularFileSize(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(st.st_size);
}

bool ReadText(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  if (in.bad()) return false;
  out = FromExchangeText(ss.str());
  return true;
}

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t p = 0; (p = s.find(from, p)) != std::string::npos; p += to.size()) s.replace(p, from.size(), to);
  return s;
}

bool HexAt(const std::string& s, std::size_t p, unsigned& value) {
  if (p + 6 > s.size() || s[p] != '\\' || s[p + 1] != 'u') return false;
  value = 0;
  for (std::size_t i = p + 2; i < p + 6; ++i) {
    char c = s[i];
    unsigned d;
    if (c >= '0' && c <= '9')
      d = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f')
      d = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F')
      d = static_cast<unsigned>(c - 'A' + 10);
    else
      return false;
    value = value * 16 + d;
  }
  return true;
}

std::string Format(const char* format, const std::string& text) {
  std::string out = format;
  return Replace(out, "%s", text);
}

// An included file, read once however often it is included.
struct IncludedFile {
  std::string canonical;
  std::vector<std::string> lines;
  std::size_t bytes = 0;
};

}  // namespace

struct IncludeMap::Expansion {
  const PostLine& post;
  const std::atomic<bool>* stop;
  std::vector<std::string> out;            // the expanded lines so far
  std::vector<std::string> chain;          // canonical paths of the files being expanded
  std::map<std::string, IncludedFile> files;  // by resolved path
  std::size_t bytes = 0, lines = 0;        // the script's size were every include so far expanded
};

std::optional<std::string> IncludeMap::IncludeName(const std::string& line) {
  std::size_t p = line.find("/*include");
  if (p == std::string::npos) return std::nullopt;
  std::string rest = line.substr(p + 9);
  std::size_t end = rest.find("*/");
  if (end == std::string::npos) return std::string();
  rest.resize(end);
  std::size_t q1 = rest.find('"');
  std::size_t q2 = q1 == std::string::npos ? std::string::npos : rest.find('"', q1 + 1);
  if (q2 == std::string::npos) return std::string();
  return rest.substr(q1 + 1, q2 - q1 - 1);
}

std::optional<std::string> IncludeMap::Resolve(const std::string& folder, const std::string& name) {
  if (name.find(":\\") != std::string::npos) return std::nullopt;
  if (!name.empty() && name[0] == '/') return std::filesystem::path(name).lexically_normal().string();
  std::string n = Replace(name, "\\", "/");
  std::filesystem::path base(folder);
  if (n.rfind("../", 0) == 0) {
    int ups = 0;
    std::size_t last = 0;
    for (std::size_t p = 0; (p = n.find("../", p)) != std::string::npos; p += 3) {
      ++ups;
      last = p + 3;
    }
    n = n.substr(last);
    for (int i = 0; i < ups && base.has_relative_path(); ++i) base = base.parent_path();
  } else {
    if (n.rfind("./", 0) == 0) n.erase(0, 2);
    if (!n.empty() && n[0] == '/') n.erase(0, 1);
  }
  // An unsaved script has no folder to resolve a relative name against.
  if (folder.empty()) return std::nullopt;
  std::string b = base.string();
  if (b.empty() || b.back() != '/') b += '/';
  return b + n;
}

bool IncludeMap::expand(const std::string& text, const std::string& file, const PostLine& post,
                        const std::atomic<bool>* stop) {
  records_.clear();
  expanded_.clear();
  // A script handed over as bytes of another copy of the program reads as its files do.
  std::string top = FromExchangeText(text);
  std::vector<std::string> lines = SplitLines(top);
  Expansion run{post, stop, {}, {}, {}, top.size(), lines.size()};
  std::error_code ec;
  if (!file.empty()) run.chain.push_back(std::filesystem::weakly_canonical(file, ec).string());
  if (!expandLines(lines, 0, file, run)) return false;
  std::size_t size = 0;
  for (const std::string& line : run.out) size += line.size() + 2;
  expanded_.reserve(size);
  for (std::size_t i = 0; i < run.out.size(); ++i) {
    // A line that ends in U+2028 or U+2029 has its end already.
    if (i && !EndsWithSeparator(run.out[i - 1])) expanded_ += "\r\n";
    expanded_ += run.out[i];
  }
  records_.push_back({file, 0, static_cast<int>(run.out.size()) - 1, 0});
  return true;
}

// Appends the lines to the expanded text, each include line replaced by the
// expanded lines of its file.
bool IncludeMap::expandLines(const std::vector<std::string>& lines, int depth, const std::string& file,
                             Expansion& run) {
  const std::string folder = file.empty() ? std::string() : std::filesystem::path(file).parent_path().string();
  for (const std::string& line : lines) {
    if (run.stop && run.stop->load()) return false;
    std::optional<std::string> name = IncludeName(line);
    if (!name) {
      run.out.push_back(line);
      continue;
    }
    std::optional<std::string> path = Resolve(folder, *name);
    std::string shown = path ? *path : *name;
    auto known = path ? run.files.find(*path) : run.files.end();
    if (path && known == run.files.end()) {
      // The size first: a file far too large is never read.
      std::optional<std::uint64_t> size = RegularFileSize(*path);
      std::string text;
      if (size && *size > kMaxBytes) {
        known = run.files.emplace(*path, IncludedFile{*path, {}, kMaxBytes + 1}).first;
      } else if (size && ReadText(*path, text)) {
        std::error_code ec;
        IncludedFile read{std::filesystem::weakly_canonical(*path, ec).string(), SplitLines(text), text.size()};
        known = run.files.emplace(*path, std::move(read)).first;
      }
    }
    if (known == run.files.end()) {
      run.post(1, Format("%s 파일이 존재하지 않습니다.", shown));
      return false;
    }
    const IncludedFile& included = known->second;
    if (std::find(run.chain.begin(), run.chain.end(), included.canonical) != run.chain.end()) {
      run.post(1, Format("%s 파일이 자신을 다시 포함합니다.", shown));
      return false;
    }
    if (depth + 1 > kMaxDepth) {
      run.post(1, Format("%s 파일의 포함 단계가 너무 깊습니다.", shown));
      return false;
    }
    run.bytes += included.bytes;
    run.lines += included.lines.size();
    if (run.bytes > kMaxBytes || run.lines > kMaxLines) {
      run.post(1, Format("%s 파일을 포함하면 스크립트가 16 MiB 또는 100만 줄을 넘습니다.", shown));
      return false;
    }
    const int first = static_cast<int>(run.out.size());
    run.chain.push_back(included.canonical);
    // The map's entry stays put while deeper files are added.
    bool ok = expandLines(included.lines, depth + 1, *path, run);
    run.chain.pop_back();
    if (!ok) return false;
    records_.push_back({*path, first, static_cast<int>(run.out.size()) - 1, depth + 1});
  }
  return true;
}

std::optional<IncludeMap::Location> IncludeMap::locate(int line) const {
  // Records come innermost first: the first that holds the line is its file.
  std::size_t at = 0;
  while (at < records_.size() && !(records_[at].first <= line && records_[at].last >= line)) ++at;
  if (at == records_.size()) return std::nullopt;
  const IncludeRecord* found = &records_[at];
  // The file's own includes are the records right before it one level down;
  // an earlier sibling ends the run. Its empty includes start where this file
  // starts, so a range test alone would count them too.
  int before = 0;
  for (std::size_t i = at; i-- > 0 && records_[i].depth > found->depth;) {
    const IncludeRecord& r = records_[i];
    if (r.depth == found->depth + 1 && r.first <= line) before += r.last - r.first;
  }
  Location loc;
  loc.record = found;
  loc.localLine = line - before - found->first;
  return loc;
}

std::string IncludeMap::Location::rangeText() const {
  return record->file + "," + std::to_string(record->first) + "," + std::to_string(record->last);
}

std::string IncludeMap::Location::lineText(const std::string& message) const {
  std::string name = std::filesystem::path(record->file).filename().string();
  return name + ", " + std::to_string(localLine + 1) + " 라인, " + DecodeEscapes(message);
}

std::string IncludeMap::DecodeEscapes(const std::string& message) {
  std::string out;
  for (std::size_t i = 0; i < message.size();) {
    unsigned cp = 0;
    if (!HexAt(message, i, cp)) {
      out += message[i++];
      continue;
    }
    i += 6;
    unsigned low = 0;
    if (cp >= 0xD800 && cp <= 0xDBFF && HexAt(message, i, low) && low >= 0xDC00 && low <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      i += 6;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

}  // namespace mirvanel
