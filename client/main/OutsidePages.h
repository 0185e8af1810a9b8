// The outside web pages the help, search and invitation commands open. The
// paths are the program's; the hosts are ours to choose and live only here.
#pragma once

namespace mirvanel {

struct OutsidePage {
  const char* key;
  const char* url;
};

inline constexpr OutsidePage kOutsidePages[] = {
    {"filesearch", "https://www.emule-project.com/"},
    {"videosearch", "https://www.youtube.com/"},
    {"lyrics", "https://www.youtube.com/lyrics"},
    {"home", "https://mirvanel.github.io/tools/mirvanel"},
    {"faq", "https://mirvanel.github.io/tools/mirvanel?type=faq"},
    {"tattertools", "https://www.tattertools.com/ko"},
    {"invitation", "https://www.tistory.com/invitation/"},
};

// The address of a key, or nullptr.
inline const char* OutsidePageUrl(const char* key) {
  for (const OutsidePage& page : kOutsidePages)
    if (__builtin_strcmp(page.key, key) == 0) return page.url;
  return nullptr;
}

}  // namespace mirvanel
