/*
 * Turns a text/uri-list payload into local byte paths, filters them down to existing regular
 * files, and cleans a file name so it can be joined to a local folder.
 */
#include "client/main/DroppedPaths.h"

#include <sys/stat.h>

#include <QList>

#include "common/TextHelpers.h"

namespace mirvanel {

std::vector<QByteArray> UriListPaths(const QByteArray& uriList) {
  std::vector<QByteArray> paths;
  for (QByteArray line : uriList.split('\n')) {
    line = line.trimmed();
    if (line.isEmpty() || line.startsWith('#')) continue;
    if (!line.toLower().startsWith("file://")) continue;
    QByteArray rest = line.mid(7);
    const qsizetype slash = rest.indexOf('/');
    // A line without a slash after the host has no path.
    if (slash < 0) continue;
    const QByteArray host = rest.left(slash).toLower();
    if (!host.isEmpty() && host != "localhost") continue;
    const QByteArray path = QByteArray::fromPercentEncoding(rest.mid(slash));
    if (!path.isEmpty()) paths.push_back(path);
  }
  return paths;
}

std::vector<QByteArray> ExistingFiles(const std::vector<QByteArray>& paths) {
  std::vector<QByteArray> files;
  for (const QByteArray& path : paths) {
    struct stat st {};
    // stat follows links, so a link to a regular file counts as that file.
    if (::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode)) files.push_back(path);
  }
  return files;
}

std::string SafeLocalName(const std::string& name) {
  std::string clean;
  RemoveInvalidFileChars(name, clean);
  // A control character has no business in a file name either.
  std::string out;
  for (char c : clean)
    if (static_cast<unsigned char>(c) >= 0x20) out += c;
  // A name that is emptied entirely gets "_" so it still names something inside the folder.
  if (out.empty() || out == "." || out == "..") return "_";
  return out;
}

}  // namespace mirvanel
