// A stand-in for the script manager window: records what the job and the
// natives send, answers questions from a queue, and maps error reports to
// file lines as the window does. It handles messages on a thread of its own,
// as a window does on the main thread.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/MessageTarget.h"
#include "plugin/javascript/core/ScriptMessages.h"

namespace mirvanel {
class Tjob;
}

namespace mirvanel::test {

struct OutputLine {
  int type;
  std::string text;
  bool operator==(const OutputLine&) const = default;
  friend void PrintTo(const OutputLine& line, std::ostream* os) { *os << "{" << line.type << ", \"" << line.text << "\"}"; }
};

class RecordingWindow {
public:
  RecordingWindow();
  ~RecordingWindow();

  std::shared_ptr<MessageTarget> target() const { return target_; }
  void setJob(Tjob* job);

  // Answers for 2028 (prompt) and 2032 (confirm), taken in order.
  void queueAnswer(std::string answer);
  void queueConfirm(int result);
  // A line with this text makes the window press Stop, as a user would.
  void stopOnLine(std::string text);

  std::vector<OutputLine> lines() const;
  OutputLine lastLine() const;
  std::vector<std::string> errors() const;  // messages of 2031
  std::vector<int> errorLines() const;      // their 0-based lines
  std::vector<std::string> prompts() const;
  std::string status() const;
  int clears() const;
  // 2027 alerts (kind, text) and the requests of 2033-2036, in order.
  std::vector<std::pair<int, std::string>> alerts() const;
  std::vector<std::pair<unsigned, TDialogRequest>> requests() const;
  // Threads that ran the calls of 2038.
  std::vector<std::thread::id> windowCalls() const;
  std::thread::id thread() const { return target_->receiverThread(); }

private:
  LResult handle(unsigned message, WParam wParam, LParam lParam);

  mutable std::mutex mutex_;
  Tjob* job_ = nullptr;
  std::vector<OutputLine> lines_;
  std::vector<std::string> errors_;
  std::vector<int> errorLines_;
  std::vector<std::string> prompts_;
  std::deque<std::string> answers_;
  std::deque<int> confirms_;
  std::string status_;
  std::string stopLine_;
  int clears_ = 0;
  std::vector<std::pair<int, std::string>> alerts_;
  std::vector<std::pair<unsigned, TDialogRequest>> requests_;
  std::vector<std::thread::id> windowCalls_;
  std::shared_ptr<ThreadMessageTarget> target_;
};

}  // namespace mirvanel::test
