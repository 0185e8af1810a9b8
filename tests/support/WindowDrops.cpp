/*
 * Helpers for drop tests. The write path arrives as raw bytes decoded by QFile::decodeName, so
 * files with any byte name can be made. DropPaths imitates a file-manager drop by sending enter,
 * move and drop events to the widget's centre.
 */
#include "tests/support/WindowDrops.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QWidget>

namespace mirvanel::test {

bool WriteBytes(const QByteArray& path, const QByteArray& bytes) {
  QFile f(QFile::decodeName(path));
  // True only when the file opens and every byte is written. Empty bytes succeed whenever the open
  // does.
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray ReadBytes(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void DropPaths(QWidget* target, const std::vector<QByteArray>& paths) {
  QByteArray list;
  for (const QByteArray& p : paths) list += "file://" + p.toPercentEncoding("/") + "\r\n";
  QMimeData data;
  data.setData("text/uri-list", list);
  const QPoint at = target->rect().center();
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  // sendEvent delivers synchronously, so every handler has run before DropPaths returns, and the
  // stack QMimeData outlives them.
  QApplication::sendEvent(target, &enter);
  QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &move);
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(target, &drop);
}

}  // namespace mirvanel::test
