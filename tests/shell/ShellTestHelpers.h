// Small helpers for the widget tests of the shell controls.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace shelltest {

// A fresh folder whose byte path is at hand.
struct Folder {
  QTemporaryDir dir;
  std::string path() const { return dir.path().toStdString(); }
  QString qpath() const { return dir.path(); }
  std::string file(const std::string& name) const { return path() + "/" + name; }
};

inline void Write(const std::string& path, const std::string& bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return;
  (void)!write(fd, bytes.data(), bytes.size());
  close(fd);
}

inline bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

inline void MakeDir(const std::string& path) { mkdir(path.c_str(), 0755); }

}  // namespace shelltest
