#include "plugin/javascript/core/IncludeMap.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/TextCodec.h"

namespace mirvanel {

namespace {

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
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

}  // namespace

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
  std::vector<std::string> lines = SplitLines(FromExchangeText(text));
  std::vector<std::string> chain;
  std::error_code ec;
  if (!file.empty()) chain.push_back(std::filesystem::weakly_canonical(file, ec).string());
  if (!expandLines(lines, 0, 0, file, chain, post, stop)) return false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) expanded_ += "\r\n";
    expanded_ += lines[i];
  }
  records_.push_back({file, 0, static_cast<int>(lines.size()) - 1, 0});
  return true;
}

bool IncludeMap::expandLines(std::vector<std::string>& lines, int offset, int depth, const std::string& file,
                             std::vector<std::string>& chain, const PostLine& post, const std::atomic<bool>* stop) {
  const std::string folder = file.empty() ? std::string() : std::filesystem::path(file).parent_path().string();
  for (std::size_t i = 0; i < lines.size();) {
    if (stop && stop->load()) return false;
    std::optional<std::string> name = IncludeName(lines[i]);
    if (!name) {
      ++i;
      continue;
    }
    std::optional<std::string> path = Resolve(folder, *name);
    std::string shown = path ? *path : *name;
    std::string text;
    if (!path || !IsRegularFile(*path) || !ReadText(*path, text)) {
      post(1, Format("%s 파일이 존재하지 않습니다.", shown));
      return false;
    }
    std::error_code ec;
    std::string canonical = std::filesystem::weakly_canonical(*path, ec).string();
    if (std::find(chain.begin(), chain.end(), canonical) != chain.end()) {
      post(1, Format("%s 파일이 자신을 다시 포함합니다.", shown));
      return false;
    }
    if (depth + 1 > kMaxDepth) {
      post(1, Format("%s 파일의 포함 단계가 너무 깊습니다.", shown));
      return false;
    }
    const int at = offset + static_cast<int>(i);
    std::vector<std::string> inner = SplitLines(text);
    chain.push_back(canonical);
    bool ok = expandLines(inner, at, depth + 1, *path, chain, post, stop);
    chain.pop_back();
    if (!ok) return false;
    lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(i), inner.begin(), inner.end());
    records_.push_back({*path, at, at + static_cast<int>(inner.size()) - 1, depth + 1});
    // The inserted lines are expanded already; go on after them.
    i += inner.size();
  }
  return true;
}

std::optional<IncludeMap::Location> IncludeMap::locate(int line) const {
  const IncludeRecord* found = nullptr;
  for (const auto& r : records_)
    if (r.first <= line && r.last >= line) {
      found = &r;
      break;
    }
  if (!found) return std::nullopt;
  int before = 0;
  for (const auto& r : records_)
    if (&r != found && r.depth == found->depth + 1 && r.first >= found->first && r.last <= found->last &&
        r.first <= line)
      before += r.last - r.first;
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
