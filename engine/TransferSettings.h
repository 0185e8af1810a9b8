// The settings a transfer job reads while it runs. Jobs read them live, so a
// change in the options dialog reaches a running job at its next block.
#pragma once

#include <cstdint>

namespace mirvanel {

class TransferSettings {
public:
  virtual ~TransferSettings() = default;
  virtual bool EnableLog() const = 0;          // c_enablelog: raw HTTP log of every XML-RPC call
  virtual bool CheckFileLink() const = 0;      // c_checkfilelink: ignore "<filelink>", read the post page
  virtual std::int32_t ThrottleUpload() const = 0;    // MiB per second
  virtual std::int32_t ThrottleDownload() const = 0;  // MiB per second
};

}  // namespace mirvanel
