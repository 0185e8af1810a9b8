// The movie window: a small tool window on top that downloads a movie with
// Tdownload, hands the file to a player once enough of it is there, shows the
// progress and closes itself when the download ends. Frees itself on close.
#pragma once

#include <QWidget>

#include <memory>
#include <string>

#include "platform/MessageTarget.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace mirvanel {
class QtMessageTarget;
}

namespace mirvanel::fennimo {

struct FennimoContext;
class Tdownload;

inline constexpr const char* kMovieFailedText = "동영상을 받지 못했습니다.";

class Tfrmvideo final : public QWidget {
public:
  Tfrmvideo(const FennimoContext& context, QWidget* owner);
  ~Tfrmvideo() override;

  void StartDownload(const std::string& fileName, const std::string& address);
  // Closed windows wait only for their deletion; the plug-in's slot is free.
  bool IsClosed() const { return closed_; }
  Tdownload* Download() const { return download_.get(); }
  // The download has ended; the window closes once no box of its own is up.
  bool Done() const { return done_; }

  QLabel* Label1;
  QLabel* Label2;
  QProgressBar* ProgressBar1;
  QPushButton* BitBtn1;

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  LResult WndProc(unsigned message, WParam wParam, LParam lParam);
  void Open();
  // The download goes on meanwhile.
  void ShowOpenFailure(const QString& text);
  void Progress();
  void BitBtn1Click();
  void StopDownload();

  const FennimoContext& context_;
  std::shared_ptr<QtMessageTarget> target_;
  std::unique_ptr<Tdownload> download_;
  bool closed_ = false;
  bool done_ = false;
  int boxesUp_ = 0;
};

}  // namespace mirvanel::fennimo
