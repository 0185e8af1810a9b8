// The transfer queue view: one row per upload, download and seed download,
// their log lines under them. Its message target answers the jobs' messages
// (finished files, "file exists", yes/no questions); it owns the jobs through
// a job list, plays the end notices and offers the row commands.
//
// GUI thread only. Jobs reach it through its message target and their end
// notification, which is queued to this thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QStringList>
#include <QWidget>

#include "client/transfer/TransferModel.h"
#include "engine/TJobList.h"
#include "engine/TSimpleConfig.h"
#include "engine/Tupload.h"
#include "platform/qt/QtMessageTarget.h"

class QAction;
class QMenu;
class QTimer;
class QTreeView;

namespace mirvanel {

class NoticeSound;
class TransferProgressDelegate;

class Tframetrans : public QWidget {
  Q_OBJECT
public:
  // Tray balloon: title, text, icon (1 information, 2 warning, 3 error), seconds.
  using BalloonFunction = std::function<void(const QString& title, const QString& text, int icon, int seconds)>;
  using SoundFunction = std::function<void(const std::string& path)>;
  using FileUploadedFunction = std::function<void(Tupload& job, const TtransrecData& record)>;
  using OpenFilesFunction = std::function<QStringList(QWidget* parent, const QString& folder)>;
  using SaveFileFunction = std::function<QString(QWidget* parent, const QString& folder, const QString& name)>;

  // What a job tells the view as it ends, read on its own thread.
  struct TransferEnd {
    std::uint64_t rowId;
    QString fileName;
    std::int32_t fileCount;
    bool cancelled;
    std::int32_t errorCount;
  };

  // Log lines reach the tree at most this often.
  static constexpr int kLogPeriodMs = 100;

  // How long closing waits for the cancelled jobs. A hard cancel ends their
  // sockets and waits at once; the longest a job then runs on is an upload
  // clearing its storage mark. The rest is margin.
  static constexpr int kCloseWaitMs = Tupload::kClearRequests * Tupload::kClearTimeoutMs + 5000;
  // The debug log's title for a job still running when the close wait ended.
  static constexpr const char* kUnendedLogTitle = "Transfer not ended";

  explicit Tframetrans(TSimpleConfig& settings, QWidget* parent = nullptr);
  // Cancels every job and takes their last messages until their threads
  // end (an upload the blog confirmed still gets its catalogue row), for the
  // close wait at most; then closes the message target and joins every job
  // that ended. One that did not is written to the debug log and left to
  // UnendedJobs.
  ~Tframetrans() override;

  // Takes the job (made, not started), makes this view its target and its end
  // notification, and appends its row. The caller starts it.
  template <class T>
  T* AddTransfer(std::unique_ptr<T> job) {
    T* raw = jobs_.Add(std::move(job));
    Attach(raw);
    return raw;
  }
  // Unfinished transfers of a kind: "upload", or "download" (seed downloads
  // included); 0 for anything else.
  int CountRunning(const std::string& kind) const;
  // False while an upload that keeps a storage post runs.
  bool CanClose() const;
  // A log line under the job's row; dropped when the job has no row. Lines
  // that follow each other closely reach the tree together, a few times a
  // second, so a busy queue does not lay out and paint the tree per line.
  void AddLog(const Ttransbase* job, const QString& text, std::uint8_t kind);
  // The lines still waiting, now.
  void AddWaitingLog();
  // The end of a job, on the GUI thread once its thread's work is over.
  void TransferDone(const TransferEnd& end);
  // 0 thick buttons, 1 flat buttons, 2 plates, 3 the desktop's style.
  void SetHeaderStyle(int style);

  void SetBalloon(BalloonFunction balloon) { balloon_ = std::move(balloon); }
  void SetSound(SoundFunction sound) { sound_ = std::move(sound); }
  void SetOnFileUploaded(FileUploadedFunction onFileUploaded) { onFileUploaded_ = std::move(onFileUploaded); }
  void SetFileDialogs(OpenFilesFunction openFiles, SaveFileFunction saveFile);
  // Tests hold a job past its cancel and need not wait the whole close wait.
  void SetCloseWait(int ms) { closeWaitMs_ = ms; }

  std::shared_ptr<QtMessageTarget> Target() const { return target_; }
  QTreeView* Tree() const { return vsttrans_; }
  TransferModel* Model() const { return model_; }
  QMenu* Menu() const { return pmtrans_; }
  const TJobList& Jobs() const { return jobs_; }

  // The 1-second refresh: frees jobs whose rows went, repaints while one runs.
  void Refresh();
  // Decides which commands the menu offers now.
  void UpdateMenu();

  void N1Click();  // cancel the focused transfer
  void N2Click();  // remove finished rows
  void N3Click();  // toggle removing successful transfers
  void N4Click();  // cancel every transfer
  void N5Click();  // toggle opening the log
  void N6Click();  // copy the log
  void N8Click();  // add files to the running upload
  void N9Click();  // save the upload list

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  void Attach(Ttransbase* job);
  LResult HandleMessage(unsigned message, WParam wParam, LParam lParam);
  int AskFileExists(const QString& path);
  // The focused transfer row when exactly one row is selected; null otherwise.
  TransferModel::Row* FocusedTransfer(bool requireSelection = true) const;
  bool CanCancelFocused() const;
  Tupload* FocusedUpload() const;
  // Drops the row and lets the job list free or cancel its job.
  void RemoveTransfer(std::uint64_t rowId);
  void DropFreedRows();
  // The name column keeps room for its caption and sort arrow; when the
  // tree is too narrow, the tree scrolls instead.
  void FitNameColumn();
  void Notify(const QString& title, const QString& text, int icon);
  void PlayNotice(const char* file);
  QAction* AddAction(const char* name, const QString& caption, void (Tframetrans::*slot)());

  // The jobs' end notices pass through it; it lets none through once the
  // view is going, as a job may end after the view is gone.
  struct EndGate {
    std::mutex mutex;
    Tframetrans* view;
  };

  TSimpleConfig& settings_;
  TJobList jobs_;
  std::shared_ptr<QtMessageTarget> target_;
  std::shared_ptr<EndGate> endGate_;
  bool closing_ = false;  // questions answer No without a box
  int closeWaitMs_ = kCloseWaitMs;
  QTreeView* vsttrans_;
  TransferModel* model_;
  TransferProgressDelegate* delegate_;
  QTimer* refreshtimer_;
  struct WaitingLine {
    const Ttransbase* job;
    QString text;
    std::uint8_t kind;
  };
  std::vector<WaitingLine> waitingLog_;
  QTimer* logTimer_;
  QElapsedTimer sinceLog_;
  QMenu* pmtrans_;
  BalloonFunction balloon_;
  SoundFunction sound_;
  std::unique_ptr<NoticeSound> noticeSound_;
  FileUploadedFunction onFileUploaded_;
  OpenFilesFunction openFiles_;
  SaveFileFunction saveFile_;
};

}  // namespace mirvanel
