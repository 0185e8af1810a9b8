// Icons of stored files by their kind: one look-up per kind for the life of
// the program, the answers a look-up of each name would give, and icons that
// differ by type with the installed theme.
#include <QIcon>
#include <QImage>
#include <QtTest>

#include "client/main/FileListModel.h"
#include "client/widgets/FileIconIndex.h"
#include "platform/shell/ShellIconCache.h"

using namespace mirvanel;

class FileIconTest : public QObject {
  Q_OBJECT
private slots:
  // Names that share a last extension but not a type (.tar.gz, README*,
  // case-sensitive globs) still get their own type's icon.
  void sameAnswersAsALookupPerName() {
    ShellIconCache& icons = ShellIconCache::instance();
    const char* names[] = {"a.zip",    "B.ZIP",    "x.tar.gz",   "y.gz",        "z.TAR.GZ", "Makefile", "README.zip",
                           "README",   "noext",    ".zip",       "a.C",         "a.c",      "사진.png",  "노래 1.mp3",
                           "core",     "file~",    "trailing.",  "two.dots.pdf", "lib.so.1", "x.1",      "x.tar.bz2"};
    for (int round = 0; round < 2; ++round) {
      for (const char* name : names)
        QVERIFY2(GetFileIconIndex(name, 0) == icons.fileNameIconIndex(name), name);
    }
  }

  // A fill of many rows of three kinds looks up three kinds, once each,
  // whichever rows are drawn and however often.
  void oneLookupPerExtensionAcrossAFill() {
    std::vector<FileListRow> rows;
    const char* kinds[] = {".ogg", ".jpeg", ".7z"};
    for (int i = 0; i < 3000; ++i) {
      FileListRow row;
      row.file.filename = "file " + std::to_string(i) + kinds[i % 3];
      rows.push_back(std::move(row));
    }
    FileListModel model;
    const std::uint64_t before = FileIconLookupCount();
    model.SetRows(rows, false);
    for (int round = 0; round < 2; ++round)
      for (int i = 0; i < model.Count(); ++i) QVERIFY(!model.data(model.index(i, 0), Qt::DecorationRole).isNull());
    QCOMPARE(FileIconLookupCount() - before, 3u);
    model.SetRows(rows, false);  // a second fill: the kinds are known
    for (int i = 0; i < model.Count(); ++i) model.data(model.index(i, 0), Qt::DecorationRole);
    QCOMPARE(FileIconLookupCount() - before, 3u);
    const int folder = GetFileIconIndex("폴더", kFileAttributeDirectory);
    QCOMPARE(GetFileIconIndex("다른 폴더", kFileAttributeDirectory), folder);
    QCOMPARE(FileIconLookupCount() - before, 3u);
  }

  // On a machine whose desktop names no theme the installed freedesktop
  // theme gives music, pictures and archives different icons.
  void iconsByTypeWithTheInstalledTheme() {
    QVERIFY2(!QIcon::themeName().isEmpty() && QIcon::themeName() != "hicolor", qPrintable(QIcon::themeName()));
    ShellIconCache& icons = ShellIconCache::instance();
    const QImage mp3 = icons.icon(GetFileIconIndex("노래.mp3", 0)).pixmap(16, 16).toImage();
    const QImage png = icons.icon(GetFileIconIndex("그림.png", 0)).pixmap(16, 16).toImage();
    const QImage zip = icons.icon(GetFileIconIndex("묶음.zip", 0)).pixmap(16, 16).toImage();
    QVERIFY(!mp3.isNull() && !png.isNull() && !zip.isNull());
    QVERIFY(mp3 != png);
    QVERIFY(png != zip);
    QVERIFY(mp3 != zip);
  }
};

QTEST_MAIN(FileIconTest)
#include "FileIconTest.moc"
