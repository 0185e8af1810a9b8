// bench_scriptwin [lines]: a script writes the lines (20000 by default) through
// the manager window's output pane while a 50 ms GUI timer ticks. Goal: all
// lines within 3 s, and no gap between ticks above 200 ms. Exit code 0 when met.
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTimer>

#include <Qsci/qsciscintilla.h>

#include <cstdio>
#include <cstdlib>

#include "Tframeedit.h"
#include "engine/TPluginManager.h"
#include "plugin/javascript/core/TJSLibrary.h"
#include "plugin/javascript/window/Tfrmmain.h"
#include "tests/plugins/FakeHost.h"
#include "tests/support/TestSupport.h"

using namespace mirvanel;

int main(int argc, char** argv) {
  // Uses the offscreen platform unless the caller set one, so the run needs no display.
  if (!getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  int lines = argc > 1 ? std::atoi(argv[1]) : 20000;
  // Exit code 2 tells an engine failure apart from a missed goal, which exits with 1.
  if (!TJSLibrary::Init()) return 2;
  int rc = 1;
  {
    test::TempDir dir;
    TPluginManager manager(dir.path());
    test::FakeHost host(manager);
    host.SetSetting("plug_zentrava", "showalert", "0");
    host.SetSetting("plug_zentrava", "warnlogin", "0");
    zentrava::ZentravaContext context;
    context.host = &host;
    context.pluginFolder = dir.path() + "/plugin";
    context.userScriptFolder = dir.path() + "/js";
    context.tempFolder = dir.path() + "/tmp";
    zentrava::Tfrmmain frm(context);
    frm.show();
    // The script writes the given number of lines, and the second argument of writeln cycles
    // through 0, 1 and 2.
    frm.CurrentFrame()->SynEdit1()->setText(
        QString("plug_zentrava = { init: function(b) { for (var i = 0; i < %1; ++i) document.writeln('줄 ' + i, i % 3); "
                "return true; } };")
            .arg(lines));

    QElapsedTimer clock;
    qint64 last = 0, worst = 0;
    QTimer beat;
    beat.setInterval(50);
    // Records the longest interval between two ticks. The first interval is measured from the
    // moment the clock starts.
    QObject::connect(&beat, &QTimer::timeout, [&] {
      worst = std::max(worst, clock.elapsed() - last);
      last = clock.elapsed();
    });
    clock.start();
    beat.start();
    frm.Run();
    while (frm.Running()) app.processEvents(QEventLoop::WaitForMoreEvents, 50);
    qint64 took = clock.elapsed();
    int shown = frm.findChild<QPlainTextEdit*>("memo1")->document()->blockCount();
    std::printf("%d lines in %lld ms (%.0f lines/s); %d lines shown; worst GUI gap %lld ms\n", lines,
                static_cast<long long>(took), lines * 1000.0 / std::max<qint64>(1, took), shown,
                static_cast<long long>(worst));
    // The goal is met only when both limits hold. For example, 2500 ms with a worst gap of 120 ms
    // gives 0, while 2500 ms with 250 ms gives 1.
    rc = took <= 3000 && worst <= 200 ? 0 : 1;
    std::printf("%s (goal: 3000 ms, gaps up to 200 ms)\n", rc == 0 ? "met" : "NOT met");
  }
  TJSLibrary::ShutDown();
  return rc;
}
