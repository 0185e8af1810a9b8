/*
 * Reads and writes the folder history file as raw byte lines and compares entries for duplicates.
 * Loading splits on LF and drops a trailing CR, so CR LF and LF files load alike; saving writes LF
 * only, through QSaveFile, so the old file is replaced only when commit succeeds.
 */
#include "client/localfolder/FolderHistory.h"

#include <QFile>
#include <QSaveFile>
#include <QString>
#include <QStringDecoder>

namespace mirvanel {

namespace {

bool IsUtf8(const QByteArray& bytes) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  (void)decoder.decode(bytes);
  return !decoder.hasError();
}

}  // namespace

bool LoadFolderHistory(const std::string& file, QList<QByteArray>& paths) {
  paths.clear();
  QFile in(QFile::decodeName(file.c_str()));
  // A missing file is an empty history, not an error.
  if (!in.exists()) return true;
  if (!in.open(QIODevice::ReadOnly)) return false;
  for (QByteArray line : in.readAll().split('\n')) {
    if (line.endsWith('\r')) line.chop(1);
    if (!line.isEmpty()) paths << line;
  }
  return true;
}

bool SaveFolderHistory(const std::string& file, const QList<QByteArray>& paths) {
  QSaveFile out(QFile::decodeName(file.c_str()));
  if (!out.open(QIODevice::WriteOnly)) return false;
  for (const QByteArray& path : paths.mid(0, kFolderHistoryMax)) {
    // A line break inside a name would split it into two entries.
    if (path.contains('\n') || path.contains('\r')) continue;
    out.write(path + '\n');
  }
  return out.commit();
}

bool SameHistoryPath(const QByteArray& a, const QByteArray& b) {
  if (IsUtf8(a) && IsUtf8(b)) return QString::fromUtf8(a).compare(QString::fromUtf8(b), Qt::CaseInsensitive) == 0;
  // When either side is not valid UTF-8, the raw bytes are compared ignoring ASCII case only.
  return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace mirvanel
