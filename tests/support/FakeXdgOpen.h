// An xdg-open of the test's own, first on PATH while this object lives. Each
// start writes its argument, working folder and pid, waits for Release()
// when held, then ends with the chosen exit code. It uses shell built-ins
// only, so it also runs with PATH holding nothing else.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "tests/support/TestSupport.h"

namespace mirvanel::test {

class FakeXdgOpen {
public:
  static constexpr int kMissing = -1;  // as exit code: PATH holds no xdg-open at all

  explicit FakeXdgOpen(int exitCode, bool held = false);
  ~FakeXdgOpen();

  // Of the last start; empty or 0 before one has begun.
  std::string Opened() const;
  std::string Folder() const;
  pid_t Pid() const;
  bool Started() const { return Pid() > 0; }

  // Lets a held start go on; false when it is gone (or never came) within 20 s.
  bool Release();
  bool Zombie() const;
  // The last start has ended and its parent has reaped it.
  bool Reaped() const;

private:
  TempDir bin_;
  std::unique_ptr<ScopedEnv> path_;
};

}  // namespace mirvanel::test
