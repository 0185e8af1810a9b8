// Qt's own texts (file dialogs, standard buttons, shortcuts) in Korean, like
// every text of the program, whatever the user's locale says.
#pragma once

class QCoreApplication;

namespace mirvanel {

// Installs Qt's Korean catalogues on app for the program and its plug-ins.
// Returns false when the base catalogue is missing (the texts stay English).
bool InstallQtKoreanTranslations(QCoreApplication* app);

}  // namespace mirvanel
