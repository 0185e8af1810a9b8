// Another program on the same X server for window tests: a window with one
// edit field, painted a plain colour so the screen shows where it stands.
// It prints its window id once shown, then the field's text on every change,
// so a test sees which keys reached it.
#include <cstdio>

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("focus holder"));
  window.setAutoFillBackground(true);
  QPalette palette = window.palette();
  palette.setColor(QPalette::Window, QColor(255, 0, 255));
  window.setPalette(palette);
  auto* layout = new QVBoxLayout(&window);
  auto* edit = new QLineEdit(&window);
  layout->addWidget(edit);
  layout->addStretch();
  QObject::connect(edit, &QLineEdit::textChanged, [](const QString& text) {
    std::printf("text %s\n", text.toUtf8().constData());
    std::fflush(stdout);
  });
  window.resize(360, 240);
  window.show();
  QTimer::singleShot(0, &window, [&window] {
    std::printf("window %llu\n", static_cast<unsigned long long>(window.winId()));
    std::fflush(stdout);
  });
  return app.exec();
}
