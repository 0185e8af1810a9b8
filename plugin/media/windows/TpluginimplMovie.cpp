// Movies: checked here, shown by the movie window in its own top-level window.
#include "plugin/media/windows/Tpluginimpl.h"

#include <sys/stat.h>

#include <QString>

#include "plugin/media/core/Tdownload.h"
#include "plugin/media/windows/Tfrmvideo.h"

namespace mirvanel::fennimo {

void Tpluginimpl::PreviewMovie(const std::string& fileName, const std::string& url) {
  const FennimoSettings& s = context_.settings;
  QString error;
  if (s.movieType == 0) {
    struct stat st{};
    if (s.movieExecute.empty())
      error = "외부 실행파일을 먼저 설정해주세요.";
    else if (::stat(s.movieExecute.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
      error = QString::fromUtf8("\"%1\" 실행파일이 없습니다.").arg(QString::fromStdString(s.movieExecute));
  }
  if (error.isEmpty() && MovieWindowOpen()) error = "다른 파일보기가 실행중 입니다. 먼저 중지하여 주세요.";
  if (!error.isEmpty()) {
    context_.prompts->ShowError(context_.applicationWindow, error);
    return;
  }
  StartMovie(fileName, url);
}

bool Tpluginimpl::MovieWindowOpen() const { return movie_ && !movie_->IsClosed(); }

void Tpluginimpl::StartMovie(const std::string& fileName, const std::string& url) {
  // A closed window still waiting for its deletion goes now, while the plug-in is here.
  delete movie_.data();
  movie_ = new Tfrmvideo(context_, context_.applicationWindow);
  movie_->show();
  movie_->StartDownload(fileName, url);
}

void Tpluginimpl::FreeMovieWindow() {
  delete movie_.data();
  // A player may have held the last movie until now.
  Tdownload::ClearFolder(context_.workFolder + kMovieTempFolder);
}

}  // namespace mirvanel::fennimo
