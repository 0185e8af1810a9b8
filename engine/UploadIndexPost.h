// The index post of a stored file and the small texts of its parts. Other
// copies of the program and older catalogues read these posts, so every byte
// of the layout matters:
//
//   <value>HEADER</value><br><b>1</b>[##_1C|a.tmp||_##]...<br><filelink>B64|B64|</filelink>
//
// HEADER is "[::FILES::] <size>-<parts>-<name>" scrambled with the program's
// key; the name goes in code page 949 when it converts without loss (ToExchangeText).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mirvanel {

inline constexpr const char* kFilesMarker = "[::FILES::]";

class UploadIndexPost {
public:
  // The scrambled header (upper-case hex).
  static std::string Header(std::int64_t fileSize, std::int64_t parts, std::string_view fileName);
  // "<b>i</b>[##_1C|last segment of address||_##]", i from 1.
  static std::string AttachmentEntry(std::int64_t number, std::string_view address);
  // Every address as standard Base64 followed by "|" (the last one too).
  static std::string FileLinkList(const std::vector<std::string>& addresses);
  // The whole post body.
  static std::string Description(std::int64_t fileSize, std::string_view fileName,
                                 const std::vector<std::string>& addresses);

  // 10 random letters "a" to "y" and ".tmp": a part's media name.
  static std::string RandomMediaName();

  // A blog that answers with an address on the host "tt_attach_path" means its
  // own attachment folder: that host becomes the base address of loginurl +
  // "attachment", without its scheme. Other addresses stay as they are.
  static std::string RewriteAttachPath(std::string_view address, std::string_view loginurl);
};

}  // namespace mirvanel
