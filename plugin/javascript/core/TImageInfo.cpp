/*
 * Reads an image file's byte size and, from its header, its pixel width, height and MIME type,
 * trying the JPEG, GIF, PNG and BMP layouts in turn. Each reader seeks to the start itself, so a
 * failed reader leaves no position behind for the next.
 */
#include "plugin/javascript/core/TImageInfo.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace mirvanel {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Reads exactly n bytes; false at the end of the file or on an error.
bool ReadBytes(std::FILE* f, void* out, std::size_t n) { return std::fread(out, 1, n, f) == n; }

bool ReadByte(std::FILE* f, std::uint8_t& b) { return ReadBytes(f, &b, 1); }

bool ReadBigEndian16(std::FILE* f, std::uint16_t& v) {
  std::uint8_t b[2];
  if (!ReadBytes(f, b, 2)) return false;
  v = static_cast<std::uint16_t>(b[0] << 8 | b[1]);
  return true;
}

std::uint16_t Little16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
std::uint16_t Big16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] << 8 | p[1]); }

bool Skip(std::FILE* f, long n) { return std::fseek(f, n, SEEK_CUR) == 0; }

// Walks the markers up to the first baseline frame header. A segment length
// below 2 would never move on, and the file's end ends the walk.
bool ReadJpeg(std::FILE* f, std::uint16_t& width, std::uint16_t& height) {
  std::uint8_t head[2];
  if (std::fseek(f, 0, SEEK_SET) != 0 || !ReadBytes(f, head, 2) || head[0] != 0xFF || head[1] != 0xD8) return false;
  std::uint8_t b = 0;
  if (!ReadByte(f, b)) return false;
  while (b == 0xFF) {
    if (!ReadByte(f, b)) return false;
    // This is a baseline or extended frame header: after the marker come a two-byte length and one
    // precision byte, then the height before the width.
    if (b == 0xC0 || b == 0xC1) {
      if (!Skip(f, 3)) return false;
      return ReadBigEndian16(f, height) && ReadBigEndian16(f, width);
    }
    // These markers have no length field, so the next byte is taken as the following marker code
    // without skipping a segment.
    if (b == 0x01 || (b >= 0xD0 && b <= 0xD7)) {
      b = 0xFF;
      continue;
    }
    std::uint16_t length = 0;
    // The length counts its own two bytes, hence length - 2; the byte after the segment must be
    // 0xFF for the walk to go on.
    if (!ReadBigEndian16(f, length) || length < 2 || !Skip(f, length - 2) || !ReadByte(f, b)) return false;
  }
  return false;
}

bool ReadGif(std::FILE* f, std::uint16_t& width, std::uint16_t& height) {
  std::uint8_t head[14];
  if (std::fseek(f, 0, SEEK_SET) != 0 || !ReadBytes(f, head, sizeof head) || std::memcmp(head, "GIF", 3) != 0)
    return false;
  long at = 13;
  // Bit 7 of the flags byte marks a global colour table of 3 * 2^(n+1) bytes after the 13-byte
  // header. For example, flags 0x87 give 768 bytes, so the scan starts at 781.
  if (head[10] & 0x80) at += 3L * (1L << ((head[10] & 7) + 1));
  if (std::fseek(f, at, SEEK_SET) != 0) return false;
  for (std::uint8_t b = 0; ReadByte(f, b);) {
    if (b != ',') continue;
    std::uint8_t d[10];
    if (!ReadBytes(f, d, sizeof d)) return false;
    // After the separator come the 16-bit left and top positions, then the width and height, all
    // little-endian.
    width = Little16(d + 4);
    height = Little16(d + 6);
    return true;
  }
  return false;
}

bool ReadPng(std::FILE* f, std::uint16_t& width, std::uint16_t& height) {
  static const std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::uint8_t head[24];
  if (std::fseek(f, 0, SEEK_SET) != 0 || !ReadBytes(f, head, sizeof head) ||
      std::memcmp(head, kSignature, sizeof kSignature) != 0)
    return false;
  // Width and height are 32-bit big-endian values at offsets 16 and 20; only their low halves are
  // kept.
  width = Big16(head + 18);
  height = Big16(head + 22);
  return true;
}

bool ReadBmp(std::FILE* f, std::uint16_t& width, std::uint16_t& height) {
  std::uint8_t head[26];
  if (std::fseek(f, 0, SEEK_SET) != 0 || !ReadBytes(f, head, 22) || head[0] != 'B' || head[1] != 'M') return false;
  // The info header size at offset 14 picks the layout; a size of 12 is the old header with 16-bit
  // sizes.
  std::uint32_t headerSize = static_cast<std::uint32_t>(head[14] | head[15] << 8 | head[16] << 16) |
                             static_cast<std::uint32_t>(head[17]) << 24;
  if (headerSize == 12) {
    width = Little16(head + 18);
    height = Little16(head + 20);
    return true;
  }
  if (headerSize == 40 || headerSize == 108 || headerSize == 124) {
    // 32-bit width and height, of which the low halves are kept.
    if (!ReadBytes(f, head + 22, 4)) return false;
    width = Little16(head + 18);
    height = Little16(head + 22);
    return true;
  }
  return false;
}

}  // namespace

bool TImageInfo::Load(const std::string& path) {
  width = height = 0;
  size = 0;
  mimetype.clear();
  File f(std::fopen(path.c_str(), "rb"));
  if (!f) return false;
  // size stays 0 when the end cannot be found or the file is empty.
  if (fseeko(f.get(), 0, SEEK_END) == 0) {
    off_t end = ftello(f.get());
    if (end > 0) size = end;
  }
  struct Reader {
    bool (*read)(std::FILE*, std::uint16_t&, std::uint16_t&);
    const char* mime;
  };
  static const Reader kReaders[] = {
      {&ReadJpeg, "image/jpeg"}, {&ReadGif, "image/gif"}, {&ReadPng, "image/png"}, {&ReadBmp, "image/bmp"}};
  for (const Reader& r : kReaders) {
    std::uint16_t w = 0, h = 0;
    // A reader that gives zero for both sizes counts as no match, and the next reader is tried.
    if (r.read(f.get(), w, h) && (w != 0 || h != 0)) {
      width = w;
      height = h;
      mimetype = r.mime;
      return true;
    }
  }
  return false;
}

std::string TImageInfo::Extension() const {
  if (mimetype == "image/jpeg") return ".jpg";
  if (mimetype == "image/gif") return ".gif";
  if (mimetype == "image/png") return ".png";
  // Any other type, image/bmp included, gives empty text.
  return {};
}

}  // namespace mirvanel
