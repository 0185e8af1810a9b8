// The error the shell controls raise for a folder or object that cannot be found.
#pragma once

#include <QString>
#include <stdexcept>

namespace mirvanel {

class EShellBrowserError : public std::runtime_error {
public:
  explicit EShellBrowserError(const QString& message)
      : std::runtime_error(message.toStdString()), message_(message) {}
  const QString& message() const { return message_; }

private:
  QString message_;
};

}  // namespace mirvanel
