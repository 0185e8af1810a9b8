// What a control registered with a TJamShellLink answers: the link's notices,
// handled before the sender continues.
#pragma once

#include <string>

#include "platform/shell/ShellId.h"

namespace mirvanel {

enum TJamShellLinkMessage : unsigned {
  kLinkFolderChanged = 0x680,
  kLinkSelectAll = 0x681,
  kLinkRefresh = 0x682,
  kLinkRefreshLater = 0x683,
  kLinkUpOneLevel = 0x684,
  kLinkObjectSelected = 0x685,
};

class TJamShellLinkClient {
public:
  // folder: the absolute id of the folder (folder-changed, object-selected);
  // object: the object's name in it (object-selected). Returns the answer.
  virtual int LinkMessage(unsigned message, const ShellId* folder, const std::string* object) = 0;

protected:
  ~TJamShellLinkClient() = default;
};

}  // namespace mirvanel
