/*
 * Builds the body of a stored file's index post, the media names of its parts, and the rewrite of
 * attachment addresses on a placeholder host. Description joins Header, one AttachmentEntry per
 * address numbered from 1, and FileLinkList in the order the layout fixes, and the header's part
 * count is the number of addresses passed. Every function is static; only RandomMediaName keeps
 * state, a generator per thread.
 */
#include "engine/UploadIndexPost.h"

#include <random>

#include "common/Base64.h"
#include "common/FieldScrambler.h"
#include "common/TextHelpers.h"
#include "platform/TextCodec.h"

namespace mirvanel {


// For size 1500, 2 parts and name "a.bin" the text scrambled is "[::FILES::] 1500-2-a.bin", with
// the name first passed through ToExchangeText.
std::string UploadIndexPost::Header(std::int64_t fileSize, std::int64_t parts, std::string_view fileName) {
  std::string header = std::string(kFilesMarker) + " " + std::to_string(fileSize) + "-" + std::to_string(parts) + "-";
  header += ToExchangeText(fileName);
  return EncryptStr(header, kScrambleKey);
}

std::string UploadIndexPost::AttachmentEntry(std::int64_t number, std::string_view address) {
  // Only the text after the last slash is kept, so ".../x/ab.tmp" gives "ab.tmp"; an address with
  // no slash goes in whole.
  const std::size_t slash = address.rfind('/');
  const std::string_view segment = slash == std::string_view::npos ? address : address.substr(slash + 1);
  std::string entry = "<b>" + std::to_string(number) + "</b>[##_1C|";
  entry.append(segment);
  entry += "||_##]";
  return entry;
}

std::string UploadIndexPost::FileLinkList(const std::vector<std::string>& addresses) {
  std::string list;
  for (const auto& address : addresses) {
    // Each address is encoded whole, unlike AttachmentEntry, so the full addresses can be read
    // back from this list.
    list += Base64Encode(address);
    list += '|';
  }
  return list;
}

std::string UploadIndexPost::Description(std::int64_t fileSize, std::string_view fileName,
                                         const std::vector<std::string>& addresses) {
  std::string body = "<value>" + Header(fileSize, static_cast<std::int64_t>(addresses.size()), fileName) +
                     "</value><br>";
  for (std::size_t i = 0; i < addresses.size(); ++i)
    body += AttachmentEntry(static_cast<std::int64_t>(i + 1), addresses[i]);
  body += "<br><filelink>" + FileLinkList(addresses) + "</filelink>";
  return body;
}

std::string UploadIndexPost::RandomMediaName() {
  // Each thread seeds its own generator once, so jobs on different threads share no generator and
  // need no lock.
  thread_local std::mt19937 generator{std::random_device{}()};
  // The range is inclusive, so 25 letters are possible and "z" never appears.
  std::uniform_int_distribution<int> letter('a', 'y');
  std::string name;
  for (int i = 0; i < 10; ++i) name += static_cast<char>(letter(generator));
  return name + ".tmp";
}

std::string UploadIndexPost::RewriteAttachPath(std::string_view address, std::string_view loginurl) {
  static constexpr std::string_view kHost = "tt_attach_path";
  std::string host;
  GetURLHost(address, host);
  if (host != kHost) return std::string(address);
  std::string folder;
  GetBaseURL(loginurl, folder);
  folder += "attachment";
  // Whatever the login address's scheme, only host and path go in place of
  // the placeholder host: the address keeps its own scheme.
  if (const std::size_t scheme = folder.find("://"); scheme != std::string::npos) folder.erase(0, scheme + 3);
  std::string out(address);
  const std::size_t at = FindNoCase(out, kHost);
  out.replace(at, kHost.size(), folder);
  return out;
}

}  // namespace mirvanel
