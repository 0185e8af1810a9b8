/*
 * Reads a version string from an ELF file's note sections by walking its section headers with
 * plain file reads. GetFileVersion accepts only 64-bit little-endian files and reads each note
 * section of at most 64 KiB. FindInNotes scans that section's records for the first note with the
 * wanted name and type.
 */
#include "ModuleVersion.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <vector>

namespace mirvanel {
namespace {

constexpr const char kNoteName[] = "mirvanel";
constexpr uint32_t kNoteType = 1;
// Note sections larger than this are skipped, which bounds the buffer read from the file.
constexpr uint64_t kMaxNoteSection = 1 << 16;

bool ReadAt(std::ifstream& in, uint64_t offset, void* buf, size_t size) {
  // clear() resets the failure state a previous short read left behind, otherwise seekg would do
  // nothing.
  in.clear();
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(static_cast<char*>(buf), static_cast<std::streamsize>(size));
  return static_cast<size_t>(in.gcount()) == size;
}

std::string FindInNotes(const std::vector<char>& data) {
  size_t pos = 0;
  while (pos + 12 <= data.size()) {
    uint32_t namesz, descsz, type;
    std::memcpy(&namesz, &data[pos], 4);
    std::memcpy(&descsz, &data[pos + 4], 4);
    std::memcpy(&type, &data[pos + 8], 4);
    pos += 12;
    // Name and descriptor are each padded to four bytes, so namesz 9 ("mirvanel" plus its NUL)
    // takes 12. The sums are done in 64 bits so large sizes cannot wrap.
    uint64_t nameEnd = pos + ((uint64_t{namesz} + 3) & ~uint64_t{3});
    uint64_t descEnd = nameEnd + ((uint64_t{descsz} + 3) & ~uint64_t{3});
    // A record running past the end of the section stops the scan with no result.
    if (descEnd > data.size()) return "";
    // sizeof kNoteName counts the terminating NUL, so the stored name must be exactly "mirvanel"
    // with its NUL.
    if (type == kNoteType && namesz == sizeof kNoteName && std::memcmp(&data[pos], kNoteName, namesz) == 0) {
      std::string desc(&data[nameEnd], descsz);
      auto nul = desc.find('\0');
      // Anything after the first NUL in the descriptor is dropped.
      if (nul != std::string::npos) desc.resize(nul);
      return desc;
    }
    pos = static_cast<size_t>(descEnd);
  }
  return "";
}

}  // namespace

std::string GetFileVersion(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "";
  Elf64_Ehdr eh;
  if (!ReadAt(in, 0, &eh, sizeof eh)) return "";
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64 ||
      eh.e_ident[EI_DATA] != ELFDATA2LSB || eh.e_shentsize != sizeof(Elf64_Shdr))
    return "";
  for (unsigned i = 0; i < eh.e_shnum; ++i) {
    Elf64_Shdr sh;
    if (!ReadAt(in, eh.e_shoff + uint64_t{i} * sizeof sh, &sh, sizeof sh)) return "";
    if (sh.sh_type != SHT_NOTE || sh.sh_size == 0 || sh.sh_size > kMaxNoteSection) continue;
    std::vector<char> data(sh.sh_size);
    if (!ReadAt(in, sh.sh_offset, data.data(), data.size())) continue;
    std::string version = FindInNotes(data);
    if (!version.empty()) return version;
  }
  return "";
}

}  // namespace mirvanel
