/*
 * Reads one plug-in library's details by loading it on its own, and turns those details into a
 * line-based text and back. ReadPluginListInfo loads the library, calls its RegisterPlugin, and
 * copies every text and the icon before the plug-in is released. PluginListInfoText writes a
 * header line, seven hex lines, a "width height" line and one pixel line. ParsePluginListInfoText
 * rebuilds the record from that text and rejects any line that does not match. TextFields fixes
 * the order of the seven text lines for both the writer and the parser, which keeps the two in
 * step.
 */
#include "engine/TPluginListInfo.h"

#include <dirent.h>
#include <dlfcn.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "common/ComPtr.h"
#include "common/PluginInterfaces.h"

namespace mirvanel {
namespace {

// A sane upper bound: a larger "icon" is a broken record, not a picture.
constexpr std::int32_t kIconSideMax = 1024;

// The getter's return code is ignored, and a null text becomes an empty string; the text is copied
// out while the plug-in is still held.
std::string Text(std::int32_t (IBasePlugin::*getter)(const char**) noexcept, IBasePlugin* plugin) {
  const char* text = nullptr;
  (plugin->*getter)(&text);
  return text ? std::string(text) : std::string();
}

// Only ASCII A to Z change, so every other byte is kept as it is.
std::string LowerAscii(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

// Closes the handle on every return path out of ReadPluginListInfo, the catch path included.
struct Library {
  void* handle;
  ~Library() {
    if (handle) dlclose(handle);
  }
};

}  // namespace

// An unreadable folder gives an empty list; the file name pattern matches regardless of case.
std::vector<std::string> FindPluginFiles(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir))
      if (fnmatch("plug_*.so", entry->d_name, FNM_CASEFOLD) == 0) names.emplace_back(entry->d_name);
    closedir(dir);
  }
  // The bare names are sorted bytewise before the folder is prefixed, so upper case comes first:
  // "Plug_B.so" sorts before "plug_a.so".
  std::sort(names.begin(), names.end());
  for (auto& name : names) name = folder + "/" + name;
  return names;
}

std::optional<TPluginListInfo> ReadPluginListInfo(const std::string& path) {
  // A pipe or folder carrying the name would block or fail inside dlopen.
  struct stat st;
  // stat follows symbolic links, so a link to a regular file passes.
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  // Kept mapped after dlclose, as the manager keeps its own: code of the
  // library may still run (a thread it started, a static destructor).
  Library library{dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)};
  if (!library.handle) return std::nullopt;
  // A library without the entry point gives nullopt, and the guard closes the handle.
  auto registerPlugin = reinterpret_cast<TRegisterPluginProc>(dlsym(library.handle, kRegisterPluginName));
  if (!registerPlugin) return std::nullopt;
  try {
    IBasePlugin* raw = nullptr;
    // Only the pointer written through &raw counts; no other result of the call is checked.
    registerPlugin(&raw);
    if (!raw) return std::nullopt;
    // plugin is declared inside the try and library outside it, so the plug-in is always destroyed
    // before its handle is closed.
    ComPtr<IBasePlugin> plugin = ComPtr<IBasePlugin>::Adopt(raw);
    TPluginListInfo info;
    info.Title = Text(&IBasePlugin::GetTitle, plugin.get());
    // The file name comes from the plug-in's GetName, not from the path: "Foo" gives "foo.so".
    info.FileName = LowerAscii(Text(&IBasePlugin::GetName, plugin.get()) + ".so");
    info.Version = Text(&IBasePlugin::GetFileVersion, plugin.get());
    info.Description = Text(&IBasePlugin::GetDescription, plugin.get());
    info.Author = Text(&IBasePlugin::GetAuthor, plugin.get());
    info.Company = Text(&IBasePlugin::GetCompany, plugin.get());
    info.MinVersion = Text(&IBasePlugin::GetRequiredVersion, plugin.get());
    // The icon belongs to the plug-in: copied before the plug-in goes.
    if (const TPluginIcon* icon = plugin->GetIcon()) {
      // Both sides are bounded to 1..1024, so the count computed in size_t is at most 1,048,576
      // pixels; an icon outside the bounds leaves the record with no icon.
      if (icon->pixels && icon->width > 0 && icon->height > 0 && icon->width <= kIconSideMax &&
          icon->height <= kIconSideMax) {
        info.iconWidth = icon->width;
        info.iconHeight = icon->height;
        // Copies width times height words, row after row: a 16 x 16 icon gives 256 pixels.
        info.iconPixels.assign(icon->pixels, icon->pixels + std::size_t(icon->width) * std::size_t(icon->height));
      }
    }
    // Everything returned has been copied, so nothing in info points into the plug-in once it is
    // released.
    return info;
  } catch (...) {
    // Whatever it may have written is not trusted with a Release.
    return std::nullopt;
  }
}

namespace {

// The parser accepts no first line but this one, so a change of format must change this text.
constexpr std::string_view kTextHeader = "mirvanel-plugin-details 1";

// Each byte becomes two lowercase digits, high half first, so line breaks and any other byte fit
// on one line: byte 0x4A gives "4a".
std::string Hex(std::string_view bytes) {
  static const char* kDigits = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

// Only lowercase digits are accepted, matching what Hex writes; 'A' gives -1 and fails the pair.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool Unhex(std::string_view hex, std::string& out) {
  // An odd length cannot be whole bytes, so it fails.
  if (hex.size() % 2) return false;
  out.clear();
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const int hi = HexDigit(hex[i]), lo = HexDigit(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    // "4a" gives 4 << 4 | 10 = 74.
    out += static_cast<char>(hi << 4 | lo);
  }
  return true;
}

// Reordering these changes which line fills which field, in the writer and the parser alike.
std::vector<std::string TPluginListInfo::*> TextFields() {
  return {&TPluginListInfo::Title,  &TPluginListInfo::FileName, &TPluginListInfo::Version,
          &TPluginListInfo::Description, &TPluginListInfo::Author, &TPluginListInfo::Company,
          &TPluginListInfo::MinVersion};
}

}  // namespace

// Always ten lines, each ending in '\n': header, seven texts, size, pixels.
std::string PluginListInfoText(const TPluginListInfo& info) {
  std::string text(kTextHeader);
  text += '\n';
  for (auto field : TextFields()) text += Hex(info.*field) + '\n';
  // Width and height are written in decimal, separated by one space.
  text += std::to_string(info.iconWidth) + ' ' + std::to_string(info.iconHeight) + '\n';
  for (std::uint32_t pixel : info.iconPixels) {
    char word[9];
    // Eight lowercase digits per pixel, most significant first: 0xFF00FF00 gives "ff00ff00"; the
    // ninth byte holds the terminating NUL.
    std::snprintf(word, sizeof word, "%08x", pixel);
    text += word;
  }
  // An empty pixel line still ends in '\n', so an icon-less record keeps its tenth line.
  text += '\n';
  return text;
}

std::optional<TPluginListInfo> ParsePluginListInfoText(std::string_view text) {
  std::vector<std::string_view> lines;
  // A final '\n' ends the loop without adding a line, while an empty line before it still counts:
  // "0 0\n\n" yields "0 0" and "".
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  const auto fields = TextFields();
  // Exactly fields.size() + 3 = 10 lines are needed.
  if (lines.size() != fields.size() + 3 || lines[0] != kTextHeader) return std::nullopt;
  TPluginListInfo info;
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (!Unhex(lines[i + 1], info.*fields[i])) return std::nullopt;
  // Copied into a std::string so that sscanf gets a NUL-terminated text.
  const std::string size(lines[fields.size() + 1]);
  int width = 0, height = 0, used = 0;
  // %n records how many characters were consumed without being counted in the result, so trailing
  // text such as "16 16x" is rejected.
  if (std::sscanf(size.c_str(), "%d %d%n", &width, &height, &used) != 2 || used != static_cast<int>(size.size()))
    return std::nullopt;
  std::string_view pixels = lines[fields.size() + 2];
  // The same side limit as when reading the icon, with zero allowed; 16 x 16 needs exactly 2048
  // characters.
  if (width < 0 || height < 0 || width > kIconSideMax || height > kIconSideMax ||
      pixels.size() != std::size_t(width) * std::size_t(height) * 8)
    return std::nullopt;
  info.iconWidth = width;
  info.iconHeight = height;
  // Each 8-digit group becomes four bytes that are joined high byte first: "ff00ff00" gives
  // 0xFF00FF00.
  for (std::size_t i = 0; i < pixels.size(); i += 8) {
    std::string word;
    if (!Unhex(pixels.substr(i, 8), word)) return std::nullopt;
    std::uint32_t v = 0;
    for (unsigned char c : word) v = v << 8 | c;
    info.iconPixels.push_back(v);
  }
  // A size such as 0 x 5 carries no pixels, so an empty icon is always recorded as 0 x 0.
  if (info.iconPixels.empty()) info.iconWidth = info.iconHeight = 0;
  return info;
}

}  // namespace mirvanel
