// The blog object a script's init function receives. For now it carries only
// what a run needs: the stopped flag the user's Stop sets, read by the script.
#pragma once

#include <atomic>

#include "plugin/javascript/core/TPublishedClass.h"

namespace mirvanel {

class Tjsblog : public TPublishedObject {
public:
  static const TPublishedClass& Class();
  const TPublishedClass& publishedClass() const override { return Class(); }

  // Written by the main thread's Stop, read by the job thread.
  bool stopped() const { return stopped_.load(); }
  void setStopped(bool value) { stopped_ = value; }

private:
  std::atomic<bool> stopped_{false};
};

}  // namespace mirvanel
