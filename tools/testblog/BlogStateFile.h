// The blog's content kept in a folder, so a blog for trying the program by
// hand keeps posts, categories and media objects across restarts. Media bytes
// stay in the media folder; the state file names them.
#pragma once

#include <string>

#include "tools/testblog/BlogState.h"

namespace mirvanel::testblog {

// Writes categories, posts, media objects and the id counters to path
// (temp file + rename, so a stop in the middle leaves the old file). The
// blog's own address is written too: it is part of every stored link.
bool SaveBlogState(const BlogState& state, const std::string& address, const std::string& path);

// Reads what SaveBlogState wrote into state. Links that carry the address the
// blog had then are moved to newAddress (the port may differ). A missing file
// is a fresh blog (true, state unchanged); an unreadable one is false.
bool LoadBlogState(BlogState& state, const std::string& newAddress, const std::string& path);

}  // namespace mirvanel::testblog
