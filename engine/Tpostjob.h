// What the delete and move jobs share: a list of stored files worked through
// one index post at a time, with a message to the main window after each
// file so the catalogue row changes together with the blog, file by file.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "engine/Tfilerec.h"
#include "engine/Ttransbase.h"

namespace mirvanel {

class Tpostjob : public Ttransbase {
public:
  static constexpr const char* kRefusedText = "블로그가 요청을 받아들이지 않았습니다.";

  Tpostjob(TtransAccount account, std::vector<Tfilerec> files);
  ~Tpostjob() override;

  const std::vector<Tfilerec>& Files() const noexcept { return files_; }
  // The file in work; the receiver of the per-file message reads it while the
  // job waits for the answer.
  Tfilerec CurrentFile() const;

protected:
  void Execute() override;
  // One file's request; the error text, empty when the blog did it.
  virtual std::string Operate(const Tfilerec& file) = 0;
  // The message sent after each file: wParam the job, lParam 0.
  virtual unsigned DoneMessage() const = 0;
  // Reads the reply of a call that answers a boolean: a fault gives its text,
  // no reply the codec's no-reply text, and the boolean false kRefusedText.
  std::string ReadBooleanReply();
  // Cancels a running job and waits for its thread; every subclass that
  // holds data its Operate reads calls it in its own destructor.
  void StopAndJoin();

private:
  const std::vector<Tfilerec> files_;
  mutable std::mutex currentMutex_;
  Tfilerec current_;
};

}  // namespace mirvanel
