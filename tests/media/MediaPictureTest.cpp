// The picture viewer: fit and zoom, the mouse, copy, wallpaper and printing
// on a window made in process, and pictures fetched end to end from the test
// blog and the seed server.
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QMouseEvent>
#include <QPrinter>
#include <QRegularExpression>
#include <QTimer>
#include <QtTest>

#include "plugin/media/core/PictureFetch.h"
#include "plugin/media/core/WallpaperSetter.h"
#include "plugin/media/windows/Tfrmimage.h"
#include "plugin/media/windows/Tfrmprint.h"
#include "plugin/media/windows/TIPicture.h"
#include "plugin/media/windows/Tpluginimpl.h"
#include "tests/media/FakeMediaHost.h"
#include "tests/media/ModalAnswer.h"
#include "tests/media/QueuedPrompts.h"
#include "tests/media/RecordingDesktop.h"
#include "tests/media/RecordingRunner.h"
#include "tests/media/SeedItem.h"

using namespace mirvanel;
using namespace mirvanel::fennimo;

namespace {

// Every pixel different, so a copy or a decode shows exactly which ones it took.
QImage Pattern(int w, int h) {
  // Opaque ARGB32 whose channels wrap at 256. For example, pixel (10,10) is (70, 50, 20, 255).
  QImage image(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgba(x * 7 % 256, y * 5 % 256, (x + y) % 256, 255));
  return image;
}

// Quality -1 leaves the choice to the writer; the JPEG callers pass 90.
std::string Encoded(const QImage& image, const char* format, int quality = -1) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  writer.setQuality(quality);
  writer.write(image);
  return bytes.toStdString();
}

// Two 4 × 4 frames, red then blue, each one uncompressed-like LZW block.
std::string TwoFrameGif() {
  std::string g = "GIF89a";
  // Little-endian 16-bit values, as GIF stores them: 4 becomes the bytes 0x04 0x00.
  auto u16 = [&](int v) { g += char(v & 0xFF); g += char(v >> 8); };
  u16(4); u16(4);
  g += char(0x80);  // global table of 2 colours
  g += char(0); g += char(0);
  g += std::string("\xFF\x00\x00\x00\x00\xFF", 6);  // red, blue
  g += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
  // One frame per colour index: 0 first, then 1.
  for (int colour : {0, 1}) {
    g += std::string("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8);  // graphic control, 100 ms
    // The image starts at (0,0), is 4 × 4, and its final flags byte is 0.
    g += char(0x2C); u16(0); u16(0); u16(4); u16(4); g += char(0);
    // LZW, minimum code size 2: clear, then 16 pixels of one index, end.
    g += char(2);
    // Codes (3 bits while < 8 entries): 4=clear, c,c,... built so every pixel is colour.
    // Encoded as clear, then 16 literal codes with a clear every few to stay at 3 bits.
    std::vector<int> codes;
    // A clear code before every second literal. With 16 literals, 8 clears and the end code, that
    // is 25 codes of 3 bits, or 75 bits.
    for (int i = 0; i < 16; ++i) {
      if (i % 2 == 0) codes.push_back(4);
      codes.push_back(colour);
    }
    codes.push_back(5);
    std::string data;
    int acc = 0, bits = 0;
    for (int c : codes) {
      // Codes are packed least significant bit first, as GIF's LZW stream expects.
      acc |= c << bits;
      bits += 3;
      while (bits >= 8) {
        data += char(acc & 0xFF);
        acc >>= 8;
        bits -= 8;
      }
    }
    // The 3 bits left over from 75 go into a last byte, so the data is 10 bytes.
    if (bits) data += char(acc & 0xFF);
    // The data fits in one sub-block, preceded by its length and followed by a zero-length block.
    g += char(data.size());
    g += data;
    g += char(0);
  }
  // The trailer ends the file after both frames.
  g += char(0x3B);
  return g;
}

// A PNG chunk: length, type, data, CRC-32 of type and data.
std::string Chunk(const char* type, const std::string& data) {
  // The CRC covers the 4-byte type plus the data, not the length.
  std::string body = std::string(type, 4) + data;
  quint32 crc = 0xFFFFFFFFu;
  for (unsigned char c : body) {
    crc ^= c;
    // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the reflected
    // polynomial 0xEDB88320 is applied only on a set bit.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  crc ^= 0xFFFFFFFFu;
  auto be32 = [](quint32 v) {
    return std::string{char(v >> 24), char((v >> 16) & 0xFF), char((v >> 8) & 0xFF), char(v & 0xFF)};
  };
  // The length counts only the data and is written big-endian.
  return be32(quint32(data.size())) + body + be32(crc);
}

// Declaration order matters: window is destroyed first, before the area it is parented to and the
// context it was given.
struct Viewer {
  test::FakeMediaHost host;
  test::QueuedPrompts prompts;
  FennimoContext context;
  QWidget area;
  std::unique_ptr<Tfrmimage> window;

  Viewer() {
    // The context points at this struct's own host and prompts, so a Viewer must not be copied or
    // moved.
    context.host = &host;
    context.prompts = &prompts;
    area.resize(820, 620);
    area.move(30, 40);
    area.show();
    window = std::make_unique<Tfrmimage>(context, &area);
    // The window is told its view is 800 × 600. The zoom, centring, and balloon numbers below are
    // derived from that size.
    window->SetViewBounds(0, 0, 800, 600);
    window->show();
  }
  ImgView32* view() const { return window->imgview321; }
  // Sends one mouse event synchronously to the view's viewport. A release carries no held buttons,
  // and a move names no button of its own but holds the pressed one.
  void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton) {
    QWidget* target = view()->viewport();
    Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    QMouseEvent event(type, QPointF(at), target->mapToGlobal(QPointF(at)), type == QEvent::MouseMove ? Qt::NoButton : button,
                      buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
  }
  void Drag(QPoint from, QPoint to) {
    Mouse(QEvent::MouseButtonPress, from);
    Mouse(QEvent::MouseMove, to);
    Mouse(QEvent::MouseButtonRelease, to);
  }
  // Waits for the fetch under way to be shown or refused.
  bool Settle(int ms = 20000) {
    return QTest::qWaitFor([&] { return !window->Fetching(); }, ms);
  }
};

}  // namespace

class MediaPictureTest : public QObject {
  Q_OBJECT

private slots:
  void fitAndZoom_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<double>("scale");
    // The fit scale is the view's side divided by the picture's side plus 50. For 1000 × 500 that
    // is 800 / 1050, since the width limits it.
    QTest::newRow("wide") << 1000 << 500 << 800.0 / 1050;
    // For 400 × 2000 the height limits it: 600 / 2050.
    QTest::newRow("tall") << 400 << 2000 << 600.0 / 2050;
  }
  void fitAndZoom() {
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(double, scale);
    Viewer v;
    v.view()->SetBitmap(Pattern(w, h));
    v.window->N14Click();
    QVERIFY(v.window->FitSize());
    QCOMPARE(v.view()->Scale(), scale);
    test::SaveWindowPicture(v.window.get(), QString("picture-viewer-fit-%1x%2").arg(w).arg(h));
    // A second fit click goes back to actual size.
    v.window->N14Click();
    QCOMPARE(v.view()->Scale(), 1.0);
  }

  void zoomStepsAndNotice() {
    Viewer v;
    v.view()->SetBitmap(Pattern(300, 200));
    v.view()->SetScale(0.15);
    // Zooming out from 0.15 stops at the 0.1 floor, and a further step leaves it there.
    v.window->ZoomOut();
    QCOMPARE(v.view()->Scale(), 0.1);
    v.window->ZoomOut();
    QCOMPARE(v.view()->Scale(), 0.1);
    v.window->ZoomIn();
    // 0.1 is not exact in binary, so the step up to 0.3 is compared within 1e-9.
    QVERIFY(qAbs(v.view()->Scale() - 0.3) < 1e-9);
    v.window->ActualSize();
    QCOMPARE(v.view()->Scale(), 1.0);
    auto& shown = v.host.balloon.shown;
    // One balloon per zoom call, four in all, including the one that stayed at 10%.
    QCOMPARE(int(shown.size()), 4);
    QCOMPARE(shown[1].text, std::string("10%"));
    QCOMPARE(shown[2].text, std::string("30%"));
    QCOMPARE(shown[3].text, std::string("100%"));
    QPoint corner = v.view()->mapToGlobal(QPoint(0, 0));
    QCOMPARE(shown[3].title, std::string("알림"));
    // The notice sits at the view's horizontal middle (400 of 800) and its bottom edge (600).
    QCOMPARE(shown[3].x, corner.x() + 400);
    QCOMPARE(shown[3].y, corner.y() + 600);
    QCOMPARE(shown[3].timeoutMs, 3000);
    QCOMPARE(int(shown[3].icon), 1);
  }

  void fitWaitsForASizedView() {
    Viewer v;
    v.window->SetViewBounds(0, 0, 0, 0);
    v.view()->SetBitmap(Pattern(1000, 500));
    v.window->N14Click();
    // With a zero-sized view, fit has nothing to measure and the scale stays at 1.0. It is applied
    // once the bounds are set.
    QCOMPARE(v.view()->Scale(), 1.0);
    v.window->SetViewBounds(0, 0, 800, 600);
    QCOMPARE(v.view()->Scale(), 800.0 / 1050);
  }

  void mouseSelectsAndZooms() {
    Viewer v;
    // 400 × 300 centred in 800 × 600 gives a picture origin at (200, 150), so the view point
    // (210,160) is picture point (10,10).
    v.view()->SetBitmap(Pattern(400, 300));  // centred: picture origin at (200, 150)
    v.window->N1Click();
    QVERIFY(v.window->SelectMode());

    // Moves within 4 pixels of the start are ignored.
    v.Mouse(QEvent::MouseButtonPress, {210, 160});
    // (214,164) is 4 pixels from the press on each axis, still within the dead zone.
    v.Mouse(QEvent::MouseMove, {214, 164});
    QVERIFY(!v.view()->Selection());
    v.Mouse(QEvent::MouseMove, {310, 240});
    v.Mouse(QEvent::MouseButtonRelease, {310, 240});
    // The drag from (210,160) to (310,240) becomes picture rectangle (10, 10, 100, 80).
    QCOMPARE(v.view()->Selection().value(), QRect(10, 10, 100, 80));
    test::SaveWindowPicture(v.window.get(), "picture-viewer-selection");

    // A click without moving clears it.
    v.Mouse(QEvent::MouseButtonPress, {500, 400});
    v.Mouse(QEvent::MouseButtonRelease, {500, 400});
    QVERIFY(!v.view()->Selection());

    // A press inside zooms to the selection's width and centres the point.
    v.Drag({210, 160}, {310, 240});
    // (300,230) lies inside the selection and maps to picture point (100,80), which must end up at
    // the viewport's centre.
    v.Mouse(QEvent::MouseButtonPress, {300, 230});
    v.Mouse(QEvent::MouseButtonRelease, {300, 230});
    QVERIFY(!v.view()->Selection());
    QCOMPARE(v.view()->Scale(), 4.0);
    QPointF centre = v.view()->ControlToBitmap(v.view()->viewport()->rect().center());
    // The centre may fall between pixels, so it is checked within one pixel.
    QVERIFY2(qAbs(centre.x() - 100) < 1 && qAbs(centre.y() - 80) < 1,
             qPrintable(QString("%1,%2").arg(centre.x()).arg(centre.y())));
  }

  void lineSelectionsDoNotZoom_data() {
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::newRow("vertical line") << QPoint(250, 160) << QPoint(250, 300);
    // From x 100 to 150 lies left of the picture's origin at x 200, so the selection comes out
    // with width 0.
    QTest::newRow("left of the picture") << QPoint(100, 160) << QPoint(150, 300);
  }
  void lineSelectionsDoNotZoom() {
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    Viewer v;
    v.view()->SetBitmap(Pattern(400, 300));
    v.window->N1Click();
    v.Drag(from, to);
    QCOMPARE(v.view()->Selection().value().width(), 0);
    QPoint middle((from.x() + to.x()) / 2, (from.y() + to.y()) / 2);
    v.Mouse(QEvent::MouseButtonPress, middle);
    v.Mouse(QEvent::MouseButtonRelease, middle);
    // Pressing inside a zero-width selection leaves the scale at 1.0.
    QCOMPARE(v.view()->Scale(), 1.0);
  }

  void panningMovesTheView() {
    Viewer v;
    v.view()->SetBitmap(Pattern(2000, 2000));
    v.Mouse(QEvent::MouseButtonPress, {400, 300});
    QCOMPARE(v.view()->viewport()->cursor().shape(), Qt::SizeAllCursor);
    // Dragging 50 left and 20 up moves the view, so the viewport's top-left shows bitmap point
    // (50,20).
    v.Mouse(QEvent::MouseMove, {350, 280});
    v.Mouse(QEvent::MouseButtonRelease, {350, 280});
    QCOMPARE(v.view()->ControlToBitmap(QPoint(0, 0)), QPointF(50, 20));
    QCOMPARE(v.view()->viewport()->cursor().shape(), Qt::ArrowCursor);
  }

  void copyTakesTheSelectedPixels() {
    Viewer v;
    v.window->N6Click();
    // With no bitmap, copying only reports the error.
    QCOMPARE(v.prompts.errors, QStringList{"이미지가 없습니다."});
    QImage picture = Pattern(400, 300);
    v.view()->SetBitmap(picture);
    v.window->N6Click();
    // The clipboard's format may differ, so it is converted before comparing the whole picture.
    QCOMPARE(QApplication::clipboard()->image().convertToFormat(QImage::Format_ARGB32), picture);
    v.window->N1Click();
    v.Drag({210, 160}, {310, 240});
    v.window->N6Click();
    QImage copied = QApplication::clipboard()->image();
    QCOMPARE(copied.format(), QImage::Format_ARGB32);
    // With a selection, only those pixels are copied: the 100 × 80 block from (10,10).
    QCOMPARE(copied, picture.copy(10, 10, 100, 80));
    QCOMPARE(v.prompts.informations, (QStringList{"클립보드에 복사되었습니다.", "클립보드에 복사되었습니다."}));
  }

  void wallpaperRunsTheDesktopsCommands() {
    test::TempDir folder;
    Viewer v;
    test::RecordingRunner runner;
    // Commands go to the recording runner instead of being run.
    v.window->runner = &runner;
    v.window->currentDesktop = "ubuntu:GNOME";
    v.window->wallpaperFolder = folder.path();
    v.window->N8Click(2);  // empty
    QCOMPARE(v.prompts.errors, QStringList{"이미지가 없습니다."});
    v.prompts.errors.clear();

    v.view()->SetBitmap(Pattern(40, 30));
    v.window->N8Click(2);
    // The picture is written to a file in wallpaperFolder, and the commands name that file.
    std::string first = v.window->WallpaperPath();
    QVERIFY(QFile::exists(QString::fromStdString(first)));
    QCOMPARE(QImage(QString::fromStdString(first)).convertToFormat(QImage::Format_ARGB32), Pattern(40, 30));
    QCOMPARE(int(runner.runs.size()), 3);
    QCOMPARE(runner.runs[0][3], std::string("picture-uri"));
    // The file is passed as a quoted file URI.
    QCOMPARE(runner.runs[0][4], "'" + FileUri(first) + "'");
    QCOMPARE(runner.runs[2][4], std::string("'wallpaper'"));
    QCOMPARE(v.prompts.informations, QStringList{"윈도우 배경화면을 변경했습니다."});

    // A new file each time, the earlier one gone.
    v.window->N8Click(1);
    QVERIFY(v.window->WallpaperPath() != first);
    QVERIFY(!QFile::exists(QString::fromStdString(first)));
    QCOMPARE(QDir(QString::fromStdString(folder.path())).entryList(QDir::Files).size(), 1);

    // A failing command, or a desktop without a way: the error, no success.
    for (const char* desktop : {"GNOME", "sway"}) {
      runner.runs.clear();
      runner.failAt = 1;
      v.window->currentDesktop = desktop;
      v.prompts.informations.clear();
      v.prompts.errors.clear();
      v.window->N8Click(3);
      QCOMPARE(v.prompts.errors, QStringList{"이 데스크톱에서는 배경화면을 바꿀 수 없습니다."});
      QVERIFY(v.prompts.informations.isEmpty());
      QCOMPARE(QDir(QString::fromStdString(folder.path())).entryList(QDir::Files).size(), 1);
    }
  }

  void printsPagesToPdf() {
    test::TempDir tmp;
    Viewer v;
    v.window->N16Click();
    QCOMPARE(v.prompts.errors, QStringList{"이미지가 없습니다."});
    // Taller than one A4 page at the PDF's 1200 dpi.
    v.view()->SetBitmap(Pattern(300, 30000));
    int pages = 0;
    int planned = 0;
    // Replaces the print dialog: it shows the form, lays it out, and renders to a PDF instead of a
    // printer.
    v.window->runPrint = [&](Tfrmprint& form) {
      form.show();
      QTest::qWait(200);  // the one-shot layout
      test::SaveWindowPicture(&form, "picture-print-form");
      QPrinter pdf(QPrinter::HighResolution);
      pdf.setOutputFormat(QPrinter::PdfFormat);
      pdf.setOutputFileName(QString::fromStdString(tmp.file("out.pdf")));
      // The number of pages the form plans for this printer, compared later with what was written.
      planned = int(form.Plan(pdf).pages.size());
      form.PaintPages(pdf);
    };
    v.window->N16Click();
    QFile file(QString::fromStdString(tmp.file("out.pdf")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Counts page objects in the PDF. [^s] keeps the "/Pages" tree node from counting.
    pages = int(QString::fromLatin1(file.readAll()).count(QRegularExpression("/Type\\s*/Page[^s]")));
    QVERIFY(planned >= 3);
    QCOMPARE(pages, planned);
    // The check boxes are written when the form goes.
    QCOMPARE(v.host.settings.count("c_print_center"), size_t(1));
  }

  void pictureReaderOperations() {
    TIPicture picture;
    QVERIFY(picture.GetEmpty());
    QCOMPARE(picture.GetWidth(), 0);
    std::string gif = TwoFrameGif();
    // The first frame shows after loading: red.
    picture.LoadFromStream(gif);
    QCOMPARE(picture.GetWidth(), 4);
    QCOMPARE(picture.Image().pixel(1, 1), qRgb(255, 0, 0));
    QCOMPARE(picture.ScreenWidth(), 4);
    // Frames count from 1 here, so 2 is the second, blue frame.
    picture.SetFrame(2);
    QCOMPARE(picture.Image().pixel(1, 1), qRgb(0, 0, 255));
    // Saving gives back exactly the bytes that were loaded.
    QCOMPARE(picture.SaveToStream(), gif);
    TIPicture copy;
    copy.Assign(&picture);
    // The copy shows red, its first frame, even though the source was on frame 2.
    QCOMPARE(copy.Image().pixel(1, 1), qRgb(255, 0, 0));
    // Assigning nullptr empties the copy.
    copy.Assign(nullptr);
    QVERIFY(copy.GetEmpty());
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, copy.LoadFromStream("not a picture at all"));
    // Loaded a second time to check the exception's message, which QVERIFY_THROWS_EXCEPTION does
    // not check.
    try {
      copy.LoadFromStream("not a picture at all");
    } catch (const std::exception& e) {
      QCOMPARE(QString(e.what()), QString("Could not load image. Invalid format"));
    }
  }

  // ----- end to end: the fetch on its worker -----

  void showImageThroughTheSeedServer() {
    QImage source = Pattern(64, 48);
    std::string jpeg = Encoded(source, "jpg", 90);
    test::SeedItem item("photo.jpg", jpeg, 3);
    Viewer v;
    v.window->ShowImage("photo.jpg", item.address());
    QVERIFY(v.Settle());
    QVERIFY(v.prompts.errors.isEmpty());
    // JPEG is lossy, so the expected image is Qt's own decode of the same bytes, not the source
    // pattern.
    QImage expected = QImage::fromData(QByteArray::fromStdString(jpeg)).convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(v.view()->Bitmap(), expected);
    QCOMPARE(v.window->FileName(), std::string("photo.jpg"));
    test::SaveWindowPicture(v.window.get(), "picture-viewer-jpeg");
  }

  void aStalledFetchKeepsTheWindowRunningAndIsAborted() {
    std::string jpeg = Encoded(Pattern(64, 48), "jpg", 90);
    test::SeedItem stalled("slow.jpg", jpeg, 3, 1);
    // The good picture comes from the same blog that is stalling the first one.
    std::string good = stalled.blog().Put("good.png", Encoded(Pattern(20, 10), "png"));
    Viewer v;
    v.window->ShowImage("slow.jpg", stalled.address());
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    // A 10 ms timer counts ticks, showing the event loop keeps running during the stall.
    timer.start(10);
    QVERIFY(QTest::qWaitFor([&] { return stalled.blog().StalledNow() > 0; }, 10000));
    QTest::qWait(300);
    // At least 10 ticks in the 300 ms wait, taken after the stall began.
    QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
    QVERIFY(v.window->Fetching());
    // A new picture while the first is stalled replaces that fetch, and the stalled one adds no
    // error.
    v.window->ShowImage("good.png", good);
    QVERIFY(v.Settle());
    QCOMPARE(v.view()->Bitmap().size(), QSize(20, 10));
    QCOMPARE(v.window->FileName(), std::string("good.png"));
    QVERIFY(v.prompts.errors.isEmpty());
  }

  void failuresKeepTheOldPicture() {
    test::BlogParts blog;
    std::string png = Encoded(Pattern(20, 10), "png");
    std::string ok = blog.Put("ok.png", png);
    std::string missing = blog.Page("/missing.png", png, 404);
    std::string garbage = blog.Put("garbage.png", "this is no picture");
    Viewer v;
    v.window->ShowImage("ok.png", ok);
    QVERIFY(v.Settle());
    struct Case {
      std::string url;
      QString error;
      // The body limit in bytes for that case.
      std::int64_t limit;
    } cases[] = {
        {missing, "HTTP 404", kPictureBodyLimit},
        {garbage, "Could not load image. Invalid format", kPictureBodyLimit},
        {ok, "The picture is larger than", 100},
    };
    for (const Case& c : cases) {
      v.prompts.errors.clear();
      // Set for every case, so each case runs with its own limit.
      v.window->bodyLimit = c.limit;
      v.window->ShowImage("other.png", c.url);
      QVERIFY(v.Settle());
      QCOMPARE(v.prompts.errors.size(), 1);
      QVERIFY2(v.prompts.errors[0].startsWith(c.error), qPrintable(v.prompts.errors[0]));
      // Every failure leaves the earlier picture and its name on show.
      QCOMPARE(v.view()->Bitmap(), Pattern(20, 10));
      QCOMPARE(v.window->FileName(), std::string("ok.png"));
    }
  }

  void framesAndMarkers() {
    test::BlogParts blog;
    std::string gif = TwoFrameGif();
    // A PNG with a private chunk that holds the bytes of a GIF frame marker.
    std::string png = Encoded(Pattern(12, 8), "png");
    // The last 12 bytes of a PNG are its empty IEND chunk, so the private chunk goes just before
    // it.
    png.insert(png.size() - 12, Chunk("prVt", std::string("\x21\xF9\x04\x00\x00\x00\x00\x00\x2C", 9)));
    // The marker bytes are now inside the PNG. The decode below must still treat the file as a
    // plain PNG.
    QVERIFY(png.find("\x21\xF9\x04") != std::string::npos);
    Viewer v;
    v.window->ShowImage("a.gif", blog.Put("a.gif", gif));
    QVERIFY(v.Settle());
    QCOMPARE(v.view()->Bitmap().pixel(2, 2), qRgb(255, 0, 0));
    v.window->ShowImage("b.png", blog.Put("b.png", png));
    QVERIFY(v.Settle());
    QVERIFY(v.prompts.errors.isEmpty());
    // The PNG shows exactly, unchanged by the marker bytes inside it.
    QCOMPARE(v.view()->Bitmap(), Pattern(12, 8));
  }

  void thePluginDocksTheViewer() {
    test::TempDir work;
    test::BlogParts blog;
    std::string url = blog.Put("p.png", Encoded(Pattern(30, 20), "png"));
    auto prompts = std::make_shared<test::QueuedPrompts>();
    TpluginimplOptions options;
    options.workFolder = work.path();
    options.prompts = prompts;
    options.desktop = std::make_shared<test::RecordingDesktop>();
    Tpluginimpl* plugin = Tpluginimpl::Create(options);
    test::FakeMediaHost host;
    QWidget area;
    area.resize(400, 300);
    area.show();
    host.plugin = static_cast<IMenuPlugin_V1*>(plugin);
    // The host gives the plug-in this area to dock the viewer into.
    host.previewArea = &area;
    host.rows = {{"p.png", 10, url}};
    plugin->SetHost(&host);
    QCOMPARE(host.PreviewRow(0), 0);
    QVERIFY(plugin->PictureWindow());
    // Waits until the fetched picture is actually shown.
    QVERIFY(QTest::qWaitFor([&] { return !plugin->PictureWindow()->imgview321->Bitmap().isNull(); }, 20000));
    QCOMPARE(plugin->PictureWindow()->parentWidget(), &area);
    // Taking away the parent window closes the viewer and writes its selectmode setting.
    plugin->SetParentWindow(nullptr);
    QVERIFY(!plugin->PictureWindow());
    QCOMPARE(host.settings.count("selectmode"), size_t(1));
    plugin->Release();
  }
};

QTEST_MAIN(MediaPictureTest)
#include "MediaPictureTest.moc"
