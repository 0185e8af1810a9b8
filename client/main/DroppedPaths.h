// Local paths from a text/uri-list drop, kept as bytes: a file name that is
// not valid UTF-8 still names its file.
#pragma once

#include <string>
#include <vector>

#include <QByteArray>

namespace mirvanel {

// The file: addresses of the list (empty host or "localhost"), percent
// escapes decoded to bytes; comment lines and other schemes are skipped.
std::vector<QByteArray> UriListPaths(const QByteArray& uriList);
// The paths that name existing regular files (folders do not count).
std::vector<QByteArray> ExistingFiles(const std::vector<QByteArray>& paths);
// A stored or seed file's name made safe to join to a local folder: the nine
// characters file names may not hold removed, and "", "." and ".." replaced.
std::string SafeLocalName(const std::string& name);

}  // namespace mirvanel
