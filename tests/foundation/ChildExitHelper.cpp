// Starts xdg-open with its argument and exits at once, the child still running.
#include "platform/ChildProcess.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const mirvanel::ChildProcess child = mirvanel::ChildProcess::Start({"xdg-open", argv[1]}, {}, true);
  return child.started() ? 0 : 1;
}
