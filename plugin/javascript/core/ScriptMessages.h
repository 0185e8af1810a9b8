// The messages between a script job (and the natives running on its thread)
// and the script manager window. Every one is a blocking send: the job waits
// while the window handles it on its own thread. Text parameters point at
// zero-terminated UTF-8 owned by the sender and valid only during the send.
#pragma once

#include <string>

namespace mirvanel {

enum ScriptMessage : unsigned {
  kScriptLine = 2025,             // wParam line type, lParam text
  kScriptClear = 2026,            // clear the output pane
  kScriptAlert = 2027,            // wParam kind (0 information, 1 warning, other error), lParam text
  kScriptPrompt = 2028,           // wParam prompt, lParam default; answer through Tjob::setAnswer
  kScriptSetStatus = 2029,        // wParam text
  kScriptGetStatus = 2030,        // answer through Tjob::setAnswer
  kScriptError = 2031,            // wParam const TJSErrorReport*
  kScriptConfirm = 2032,          // wParam text; result 6 yes, 7 no
  kScriptSelect = 2033,           // wParam TDialogRequest*; result index or -1
  kScriptOpenDialog = 2034,       // wParam TDialogRequest*; result text in the request
  kScriptSaveDialog = 2035,       // wParam TDialogRequest*
  kScriptSelectDirectory = 2036,  // wParam TDialogRequest*; chosen folder in text1
  kScriptListView = 2037,         // wParam TDialogRequest*, lParam the list view; 1 on OK
  // Runs a call on the window's thread (for what must touch widgets there);
  // wParam a const std::function<void()>*. Plug-in internal.
  kScriptRunOnWindowThread = 2038,
};

// Output line types: the colour of a line in the output pane.
enum ScriptLineType : int { wtnormal = 0, wterror = 1, wtwarn = 2 };

// A script error, taken from the exception the engine left pending.
struct TJSErrorReport {
  int line = 0;    // 0-based line of the evaluated (expanded) text
  int column = 0;  // 0-based
  std::string message;
};

// Request record of messages 2033-2037; the sender owns it.
struct TDialogRequest {
  std::string text0, text1, text2, text3;
  int integer0 = 0;
  int integer1 = 0;
  bool flag0 = false;
  bool flag1 = false;
  bool flag2 = false;
  std::string result;
};

}  // namespace mirvanel
