// Picture type and size read from a file's first bytes: JPEG (baseline
// frames only), GIF, PNG and BMP, tried in that order. Used by the script's
// image object and to name pictures the blog object fetches.
#pragma once

#include <cstdint>
#include <string>

namespace mirvanel {

class TImageInfo {
public:
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::int64_t size = 0;  // of the file
  std::string mimetype;   // "image/jpeg", "image/gif", "image/png", "image/bmp"; "" when not recognised

  // Resets the fields; true when the file exists and a reader recognised it.
  bool Load(const std::string& path);
  // The extension for the recognised type (".jpg", ".gif", ".png"); "" for
  // any other (a picture the blog should not be told is one).
  std::string Extension() const;
};

}  // namespace mirvanel
