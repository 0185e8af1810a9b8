// The program: one copy per user session, the main window, the event loop.
#include <cstdio>
#include <memory>

#include <QApplication>
#include <QMessageBox>

#include "client/dialogs/MessageBoxes.h"
#include "client/main/ApplicationSetup.h"
#include "client/main/TOnceInstance.h"
#include "client/main/TerminationSignals.h"
#include "client/main/Tfrmmain.h"
#include "engine/ESqliteError.h"
#include "platform/qt/ProgramTitle.h"
#include "platform/widgets/MessageBoxTitle.h"

int main(int argc, char** argv) {
  // The embedded browser shares the GUI's graphics contexts; set before the application exists.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  if (!mirvanel::SetUpApplication())
    std::fprintf(stderr, "mirvanel: Qt's Korean translations not found; standard dialogs stay in English\n");

  // Arguments as bytes: a seed path is a file name, whatever its encoding.
  QList<QByteArray> arguments;
  for (int i = 1; i < argc; ++i) arguments << QByteArray(argv[i]);
  mirvanel::TOnceInstance once(arguments);
  if (once.role() == mirvanel::TOnceInstance::Role::HandedOver) return 0;
  if (once.role() == mirvanel::TOnceInstance::Role::Failed) {
    std::fprintf(stderr, "mirvanel: another copy runs but does not answer\n");
    mirvanel::MessageBoxes::Error(nullptr, QStringLiteral("미르바넬이 이미 실행중이지만 응답하지 않습니다."));
    return 1;
  }

  std::unique_ptr<mirvanel::Tfrmmain> window;
  try {
    window = std::make_unique<mirvanel::Tfrmmain>();
  } catch (const mirvanel::ESqliteError& e) {
    mirvanel::ShowMessageBox(nullptr, QMessageBox::Critical, QString::fromUtf8(mirvanel::kProgramTitle),
                             QString::fromUtf8(e.what()));
    return 1;
  }
  if (!arguments.isEmpty()) window->SetFirstArgument(arguments.first());
  QObject::connect(&once, &mirvanel::TOnceInstance::ArgumentReceived, window.get(),
                   &mirvanel::Tfrmmain::ReceiveSecondStart);
  mirvanel::TerminationSignals termination;
  QObject::connect(&termination, &mirvanel::TerminationSignals::Terminate, window.get(), &mirvanel::Tfrmmain::CloseWithoutQuestions);
  window->show();
  once.ReportListenError(window.get());
  return app.exec();
}
