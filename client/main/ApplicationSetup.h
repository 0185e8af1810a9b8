// What the program sets on its QApplication before any window exists.
#pragma once

namespace mirvanel {

// Names the application and puts Qt's own dialogs and buttons in Korean, for
// the program and the plug-ins it loads, whatever the locale (the default
// QLocale is Korean too; the system's stays as it is). No display name
// is set: Qt would append it to every window title. Returns false when Qt's
// Korean texts are missing.
bool SetUpApplication();

}  // namespace mirvanel
