// Finding the addresses of a stored file's parts from its index post: the
// "<filelink>" list of Base64 addresses that newer posts carry, or else the
// attachment markup of the body, resolved against the post's page.
//
// The same lookup serves the transfer jobs and the account object; each hands
// in its own way of talking to the blog (PartAddressSource).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace mirvanel {

inline constexpr const char* kNoPartAddresses = "파일주소가 없습니다.";
inline constexpr const char* kPartAddressNotFound = "파일주소를 찾을수 없습니다.";

class PartAddressSource {
public:
  virtual ~PartAddressSource() = default;
  // metaWeblog.getPost of postid: the post's "description" and "link"; the
  // fault text when the blog gave no post.
  virtual std::string GetPost(const std::string& postid, std::string& description, std::string& link) = 0;
  // Makes sure the blog's admin login is fresh (attachments may be private).
  virtual void AdminLogin() = 0;
  // The body of a page as the server sent it; empty when it could not be read.
  virtual std::string GetPage(const std::string& address) = 0;
  // c_checkfilelink: ignore "<filelink>" and always read the post page.
  virtual bool CheckFileLink() const = 0;
};

// The whole lookup. Returns the error text (empty on success); fromList tells
// whether the addresses came from "<filelink>" without reading the page.
std::string GetPartAddresses(PartAddressSource& source, const std::string& postid, std::vector<std::string>& list,
                             bool& fromList);

// The decoded "<filelink>" list of a post body, when its first entry decodes
// to an address the program may fetch and so do all the others; else false
// and the list is left empty.
bool ReadFileLinkList(std::string_view body, std::vector<std::string>& list);

// One entry per attachment markup "##_1C|...||_##" of the body, in order.
void CollectAttachmentNames(std::string body, std::vector<std::string>& list);

// Replaces each entry by the address the page gives it; the error text, or
// empty when every entry was found. An entry missing from the page, or one
// the page gives an address other than http(s), stops the walk; the entries
// after it stay as they were.
std::string ResolvePartAddresses(std::string_view page, const std::string& pageAddress,
                                 std::vector<std::string>& list);

// The first "Content-Length:" header's value; -1 when missing or not a number.
std::int64_t GetContentLength(const std::vector<std::string>& headers);

// address resolved against base: an address with its own scheme stays, "//host/x"
// takes base's scheme, "/x" base's scheme and host, "?q" base's path, and
// anything else base's folder.
std::string ResolveAddress(const std::string& base, const std::string& address);

// http or https with a valid host: the only addresses parts are fetched from.
bool IsFetchableAddress(std::string_view url);

}  // namespace mirvanel
