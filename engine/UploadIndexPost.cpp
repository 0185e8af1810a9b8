#include "engine/UploadIndexPost.h"

#include <algorithm>
#include <cctype>
#include <random>

#include "common/FieldScrambler.h"
#include "engine/UploadPartBody.h"
#include "platform/TextCodec.h"

namespace mirvanel {

namespace {

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Host of scheme://[user@]host[:port]/..., lower-cased; empty without "://".
std::string UrlHost(std::string_view url) {
  const std::size_t scheme = url.find("://");
  if (scheme == std::string_view::npos) return {};
  std::string_view rest = url.substr(scheme + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) rest = rest.substr(at + 1);
  rest = rest.substr(0, rest.find(':'));
  return Lower(rest);
}

// The lower-cased address cut at its first "?", then up to and including its
// last "/"; "scheme://host" alone gets a "/".
std::string BaseUrl(std::string_view url) {
  std::string s = Lower(url.substr(0, url.find('?')));
  const std::size_t scheme = s.find("://");
  const std::size_t slash = s.rfind('/');
  if (scheme != std::string::npos && (slash == std::string::npos || slash < scheme + 3)) return s + "/";
  if (slash == std::string::npos) return s;
  return s.substr(0, slash + 1);
}

}  // namespace

std::string UploadIndexPost::Header(std::int64_t fileSize, std::int64_t parts, std::string_view fileName) {
  std::string header = std::string(kFilesMarker) + " " + std::to_string(fileSize) + "-" + std::to_string(parts) + "-";
  header += ToExchangeText(fileName);
  return EncryptStr(header, kScrambleKey);
}

std::string UploadIndexPost::AttachmentEntry(std::int64_t number, std::string_view address) {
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
    list += UploadPartBody::EncodeBase64(address);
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
  thread_local std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<int> letter('a', 'y');
  std::string name;
  for (int i = 0; i < 10; ++i) name += static_cast<char>(letter(generator));
  return name + ".tmp";
}

std::string UploadIndexPost::RewriteAttachPath(std::string_view address, std::string_view loginurl) {
  static constexpr std::string_view kHost = "tt_attach_path";
  if (UrlHost(address) != kHost) return std::string(address);
  std::string folder = BaseUrl(loginurl) + "attachment";
  // Whatever the login address's scheme, only host and path go in place of
  // the placeholder host: the address keeps its own scheme.
  if (const std::size_t scheme = folder.find("://"); scheme != std::string::npos) folder.erase(0, scheme + 3);
  std::string out(address);
  const std::size_t at = Lower(out).find(kHost);
  out.replace(at, kHost.size(), folder);
  return out;
}

}  // namespace mirvanel
