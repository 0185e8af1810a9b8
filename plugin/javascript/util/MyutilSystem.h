// myutil's dates, processes, pauses, dialogs, balloon and versions. Without
// a job (a script read for the list) nothing is started, shown or waited for.
#pragma once

#include <string>
#include <vector>

#include "plugin/javascript/core/TJSObject.h"

namespace mirvanel {

class Tjob;

class MyutilSystem {
public:
  static const std::vector<TJSObject::FunctionSpec>& Functions();

  // Starts the command line (no shell; blanks separate, double quotes group)
  // and waits for its exit code; -1 when it cannot start or the job stops
  // (the program's process group is killed then).
  static int RunAndWait(const std::string& commandLine, Tjob& job);

  // Opens file: a program is started with the parameters in folder, anything
  // else is handed to the desktop's opener. Above 32 on success, 2 when the
  // file is missing, 31 when nothing opens it.
  static int ShellExecute(const std::string& file, const std::string& parameters, const std::string& folder);
};

}  // namespace mirvanel
