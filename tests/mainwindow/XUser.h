// What a user does on the X server (keys through xdotool, a window chosen
// through the window manager) and what the server and the window manager say
// about it afterwards. For the window tests that x_window_test.sh runs.
#pragma once

#include <QGuiApplication>
#include <QImage>
#include <QMap>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace mirvanel::test::x {

inline QString Output(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  if (!process.waitForFinished(10000)) return {};
  return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Keys as the keyboard sends them, to whichever window holds the focus.
inline bool Press(const QString& keys) { return QProcess::execute("xdotool", {"key", "--clearmodifiers", keys}) == 0; }
inline bool Type(const QString& text) { return QProcess::execute("xdotool", {"type", "--clearmodifiers", text}) == 0; }

// The user picks a window (as a click on it does): through the window manager,
// back once it holds the focus.
inline bool Activate(WId window) {
  return QProcess::execute("xdotool", {"windowactivate", "--sync", QString::number(window)}) == 0;
}

// A window's place and size as the server has them: X, Y, WIDTH, HEIGHT.
inline QMap<QString, int> Geometry(WId window) {
  QMap<QString, int> g;
  for (const QString& line : Output("xdotool", {"getwindowgeometry", "--shell", QString::number(window)}).split('\n'))
    g[line.section('=', 0, 0)] = line.section('=', 1).toInt();
  return g;
}

// The screen shows the widget painted: its own area (a window manager's
// frame, which may come first, left out) is no longer one colour.
inline bool PaintedOnScreen(const QWidget* w) {
  const QRect area(w->mapToGlobal(QPoint(0, 0)), w->size());
  const QImage seen =
      QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
  for (int y = 0; y < seen.height(); ++y)
    for (int x = 0; x < seen.width(); ++x)
      if (seen.pixel(x, y) != seen.pixel(0, 0)) return true;
  return false;
}

// The top-level window the server sends keys to now.
inline WId FocusedWindow() { return Output("xdotool", {"getwindowfocus"}).toULongLong(); }

// The title the window manager shows for a window; it follows the title the
// window's program set, so it comes back only after the manager has handled
// everything that program asked of it before.
inline QString ShownTitle(WId window) {
  const QString line = Output("xprop", {"-id", QString::number(window), "_NET_WM_VISIBLE_NAME"});
  const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("= \"(.*)\"$")).match(line);
  return m.hasMatch() ? m.captured(1) : QString();
}

// What the server and the window manager say now, for a failure's message.
inline QString State() {
  return QStringLiteral("keys to %1, active %2, window manager %3")
      .arg(Output("xdotool", {"getwindowfocus", "-f"}), Output("xdotool", {"getactivewindow"}),
           Output("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}));
}

}  // namespace mirvanel::test::x
