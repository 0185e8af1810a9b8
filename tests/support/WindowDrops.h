// Files for window tests and the drops a file manager makes with them.
#pragma once

#include <vector>

#include <QByteArray>
#include <QString>

class QWidget;

namespace mirvanel::test {

bool WriteBytes(const QByteArray& path, const QByteArray& bytes);  // path as bytes
QByteArray ReadBytes(const QString& path);                        // empty when unreadable
// A text/uri-list drop of these local paths (kept as bytes) onto target.
void DropPaths(QWidget* target, const std::vector<QByteArray>& paths);

}  // namespace mirvanel::test
