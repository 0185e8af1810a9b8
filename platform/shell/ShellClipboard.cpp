/*
 * Turns lists of byte paths into clipboard data and back again. MakeMimeData writes the same paths
 * three ways (a URI list, the GNOME copied-files text and plain text), and adds the KDE marker on
 * a cut. PathsOf takes paths only from the URI list and takes the cut flag from either marker. Put
 * and Take wrap these two around the application clipboard.
 */
#include "platform/shell/ShellClipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QUrl>

#include "platform/shell/ShellTrash.h"

namespace mirvanel::ShellClipboard {

QByteArray FileUri(const std::string& path) {
  return QByteArray("file://") + QByteArray::fromStdString(ShellTrash::PercentEncodePath(path));
}

std::string PathFromUri(const QByteArray& raw) {
  QByteArray uri = raw.trimmed();
  if (!uri.startsWith("file://")) return {};
  QByteArray rest = uri.mid(7);
  int slash = rest.indexOf('/');
  if (slash < 0) return {};
  QByteArray host = rest.left(slash);
  if (!host.isEmpty() && host != "localhost") return {};
  // Decoding yields raw bytes, so a name that is not UTF-8 comes back unchanged.
  return QByteArray::fromPercentEncoding(rest.mid(slash)).toStdString();
}

QMimeData* MakeMimeData(const std::vector<std::string>& paths, bool cut) {
  // The caller owns the result; Put hands it to the clipboard, which takes ownership.
  auto* data = new QMimeData;
  QByteArray list, gnome = cut ? "cut" : "copy";
  for (const auto& p : paths) {
    list += FileUri(p) + "\r\n";
    // The GNOME text has the verb on its first line, then one URI per line.
    gnome += "\n" + FileUri(p);
  }
  data->setData("text/uri-list", list);
  data->setData("x-special/gnome-copied-files", gnome);
  if (cut) data->setData("application/x-kde-cutselection", "1");
  QStringList text;
  for (const auto& p : paths) text << QString::fromStdString(p);
  data->setText(text.join('\n'));
  return data;
}

std::vector<std::string> PathsOf(const QMimeData* data, bool* cut) {
  std::vector<std::string> paths;
  bool isCut = false;
  // With no data, *cut is left as it was.
  if (!data) return paths;
  if (data->hasFormat("x-special/gnome-copied-files")) {
    QList<QByteArray> lines = data->data("x-special/gnome-copied-files").split('\n');
    isCut = !lines.isEmpty() && lines.first().trimmed() == "cut";
  }
  if (data->data("application/x-kde-cutselection").trimmed() == "1") isCut = true;
  // Lines end in "\r\n", and splitting on '\n' leaves a '\r' that PathFromUri trims. Lines
  // starting with '#' are comments in a URI list.
  for (const QByteArray& line : data->data("text/uri-list").split('\n')) {
    if (line.trimmed().isEmpty() || line.startsWith('#')) continue;
    std::string p = PathFromUri(line);
    if (!p.empty()) paths.push_back(p);
  }
  if (cut) *cut = isCut;
  return paths;
}

void Put(const std::vector<std::string>& paths, bool cut) {
  QApplication::clipboard()->setMimeData(MakeMimeData(paths, cut));
}

std::vector<std::string> Take(bool* cut) {
  return PathsOf(QApplication::clipboard()->mimeData(), cut);
}

}  // namespace mirvanel::ShellClipboard
