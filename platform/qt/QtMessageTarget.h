// The message target of a window: the handler runs on the GUI thread's event
// loop. Workers hold it by shared_ptr; the window closes it when it goes away,
// which releases every waiting worker with its default result.
#pragma once

#include <memory>

#include "platform/MessageTarget.h"

class QObject;

namespace mirvanel {

class QtMessageTarget final : public MessageQueueTarget,
                              public std::enable_shared_from_this<QtMessageTarget> {
public:
  // Must be created on the GUI thread (the thread that will run the handler).
  static std::shared_ptr<QtMessageTarget> create(Handler handler);
  ~QtMessageTarget() override;

private:
  explicit QtMessageTarget(Handler handler);
  void wake() override;

  QObject* pump_;
};

}  // namespace mirvanel
