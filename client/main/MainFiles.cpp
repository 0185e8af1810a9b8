/*
 * Helpers on plain paths: a readability probe, line lists read whole and written through
 * QSaveFile, and the seed cache folder with the removal of the program's own seed files from it.
 */
#include "client/main/MainFiles.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QSaveFile>

#include "platform/Folders.h"

namespace mirvanel {

bool FileReadableOrMissing(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    ::close(fd);
    return true;
  }
  // Any other open error, such as EACCES, counts as unreadable.
  return errno == ENOENT;
}

bool LoadLines(const std::string& path, QStringList& lines) {
  lines.clear();
  QFile file(QFile::decodeName(path.c_str()));
  if (!file.exists()) return true;
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray all = file.readAll();
  // Empty lines, including the one after a final LF, are dropped: "a\r\n\r\nb\n" gives two
  // entries.
  for (QByteArray line : all.split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    if (!line.isEmpty()) lines << QString::fromUtf8(line);
  }
  return true;
}

bool SaveLines(const std::string& path, const QStringList& lines) {
  QSaveFile file(QFile::decodeName(path.c_str()));
  if (!file.open(QIODevice::WriteOnly)) return false;
  for (const QString& line : lines) file.write(line.toUtf8() + '\n');
  // Nothing reaches path until commit renames the temporary file over it; a failed write makes
  // commit return false.
  return file.commit();
}

std::string SeedCacheFolder() { return DataFolder() + "/seed"; }

void EmptySeedCache() {
  const std::string folder = SeedCacheFolder();
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  static const std::string kSuffix = ".mirvanel";
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    // The name must be longer than the suffix, so a file named just ".mirvanel" stays; "." and
    // ".." never match.
    if (name.size() > kSuffix.size() && name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0)
      unlink((folder + "/" + name).c_str());
  }
  closedir(dir);
}

}  // namespace mirvanel
