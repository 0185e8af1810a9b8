/*
 * Records what a running script job sends to its window and answers it from queues, so tests can
 * check both. A ThreadMessageTarget runs handle() on its own receiver thread, and handle stores
 * each message in mutex-guarded containers or answers it from queues the test filled beforehand. A
 * test queues answers, confirms and a stop line, calls setJob, starts the job, and reads the
 * returned copies once the job has finished. A global gtest environment starts the script library
 * once before the first test and shuts it down after the last.
 */
#include "tests/script/ScriptTestSupport.h"

#include <gtest/gtest.h>

#include "plugin/javascript/core/TJSLibrary.h"
#include "plugin/javascript/core/Tjob.h"

namespace mirvanel::test {

namespace {

// The engine library is initialised once per process on the main thread and
// shut down once at the end, as the plug-in does.
class ScriptEnvironment : public ::testing::Environment {
public:
  void SetUp() override { ASSERT_TRUE(TJSLibrary::Init()); }
  void TearDown() override { EXPECT_TRUE(TJSLibrary::ShutDown()); }
};

// gtest takes ownership of the environment and runs SetUp before the first test and TearDown after
// the last. The constant exists only so that registration happens during static initialisation.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new ScriptEnvironment);

}  // namespace

// The callback captures a raw this, so handle runs on the target's thread against this object's
// fields. target_ is declared last, so every container it writes to is already constructed when
// the target is created.
RecordingWindow::RecordingWindow()
    : target_(std::make_shared<ThreadMessageTarget>(
          [this](unsigned message, WParam wParam, LParam lParam) { return handle(message, wParam, lParam); })) {}

// The target is stopped first because its callback still holds this, and copies of target_
// returned by target() may outlive the window.
RecordingWindow::~RecordingWindow() { target_->stop(); }

// The job is not owned. It must stay alive for as long as handle can still pass answers to it or
// call Stop.
void RecordingWindow::setJob(Tjob* job) {
  std::lock_guard lock(mutex_);
  job_ = job;
}

void RecordingWindow::queueAnswer(std::string answer) {
  std::lock_guard lock(mutex_);
  answers_.push_back(std::move(answer));
}

void RecordingWindow::queueConfirm(int result) {
  std::lock_guard lock(mutex_);
  confirms_.push_back(result);
}

void RecordingWindow::stopOnLine(std::string text) {
  std::lock_guard lock(mutex_);
  stopLine_ = std::move(text);
}

// Each accessor returns a copy taken under the lock, so a test can read while the receiver thread
// is still appending.
std::vector<OutputLine> RecordingWindow::lines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

OutputLine RecordingWindow::lastLine() const {
  std::lock_guard lock(mutex_);
  // With nothing recorded the result is {-1, ""}, so back() is never called on an empty vector.
  return lines_.empty() ? OutputLine{-1, ""} : lines_.back();
}

std::vector<std::string> RecordingWindow::errors() const {
  std::lock_guard lock(mutex_);
  return errors_;
}

std::vector<int> RecordingWindow::errorLines() const {
  std::lock_guard lock(mutex_);
  return errorLines_;
}

std::vector<std::string> RecordingWindow::prompts() const {
  std::lock_guard lock(mutex_);
  return prompts_;
}

std::string RecordingWindow::status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

int RecordingWindow::clears() const {
  std::lock_guard lock(mutex_);
  return clears_;
}

std::vector<std::pair<int, std::string>> RecordingWindow::alerts() const {
  std::lock_guard lock(mutex_);
  return alerts_;
}

std::vector<std::pair<unsigned, TDialogRequest>> RecordingWindow::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

std::vector<std::thread::id> RecordingWindow::windowCalls() const {
  std::lock_guard lock(mutex_);
  return windowCalls_;
}

// The lock is held for the whole message, including calls into the job and the function sent with
// kScriptRunOnWindowThread. Such a function must not call this window's accessors, because
// std::mutex is not recursive.
LResult RecordingWindow::handle(unsigned message, WParam wParam, LParam lParam) {
  std::lock_guard lock(mutex_);
  switch (message) {
    case kScriptLine: {
      // lParam points to a NUL-terminated text and wParam holds the line's type. The text is
      // copied before the handler returns.
      std::string text = reinterpret_cast<const char*>(lParam);
      lines_.push_back({static_cast<int>(wParam), text});
      // Requiring a non-empty stop text means that a window without stopOnLine never stops on an
      // empty line.
      if (job_ && !stopLine_.empty() && text == stopLine_) job_->Stop();
      return 0;
    }
    case kScriptClear:
      lines_.clear();
      ++clears_;
      return 0;
    case kScriptError: {
      // The message and its 0-based line are recorded even without a job. The extra file location
      // lines need the job's include map.
      const auto* report = reinterpret_cast<const TJSErrorReport*>(wParam);
      errors_.push_back(report->message);
      errorLines_.push_back(report->line);
      if (!job_) return 0;
      // When locate maps the line into a file, two warning lines are appended: the range text,
      // then the line text carrying the message.
      if (auto loc = job_->includes().locate(report->line)) {
        lines_.push_back({wtwarn, loc->rangeText()});
        lines_.push_back({wtwarn, loc->lineText(report->message)});
      }
      return 0;
    }
    case kScriptPrompt: {
      prompts_.push_back(reinterpret_cast<const char*>(wParam));
      // The default comes in lParam, and a queued answer replaces it. With an empty queue,
      // prompt('name?', 'def') hands 'def' back to the job.
      std::string answer = reinterpret_cast<const char*>(lParam);
      if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
      }
      if (job_) job_->setAnswer(answer);
      return 0;
    }
    case kScriptSetStatus:
      status_ = reinterpret_cast<const char*>(wParam);
      return 0;
    case kScriptGetStatus:
      // The status is handed back through setAnswer. Without a job the query gets nothing.
      if (job_) job_->setAnswer(status_);
      return 0;
    case kScriptAlert:
      alerts_.emplace_back(static_cast<int>(wParam), reinterpret_cast<const char*>(lParam));
      return 0;
    case kScriptSelect:
    case kScriptOpenDialog:
    case kScriptSaveDialog:
    case kScriptSelectDirectory: {
      // The queued answer is the chosen item's index (2033), the chosen file
      // (2034, 2035) or folder (2036).
      auto* request = reinterpret_cast<TDialogRequest*>(wParam);
      // The request is copied before the answer is written into it, so requests() shows what the
      // script asked for.
      requests_.emplace_back(message, *request);
      std::string answer;
      if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
      }
      // A select answer is parsed and returned as the index: queuing "2" gives 2, and an empty
      // queue gives -1. A queued text that is not a number makes std::stoi throw inside handle.
      if (message == kScriptSelect) return answer.empty() ? -1 : std::stoi(answer);
      // The folder dialog answers in text1 and the file dialogs in result. All three return 0.
      if (message == kScriptSelectDirectory)
        request->text1 = answer;
      else
        request->result = answer;
      return 0;
    }
    case kScriptRunOnWindowThread:
      // The calling thread is recorded before the function runs, so tests can compare it with
      // thread().
      windowCalls_.push_back(std::this_thread::get_id());
      (*reinterpret_cast<const std::function<void()>*>(wParam))();
      return 0;
    case kScriptConfirm: {
      // Queued confirm results are returned in order. Once the queue is empty, every confirm gets
      // 7.
      int result = 7;
      if (!confirms_.empty()) {
        result = confirms_.front();
        confirms_.pop_front();
      }
      return result;
    }
    // Unhandled messages are ignored and answered with 0.
    default:
      return 0;
  }
}

}  // namespace mirvanel::test
