// Movies: checked here, shown by the movie window in its own top-level window.
#include "plugin/media/windows/Tpluginimpl.h"

#include <sys/stat.h>

#include <QString>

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

// The movie window comes with its own issue; until then no movie starts.
bool Tpluginimpl::MovieWindowOpen() const { return false; }
void Tpluginimpl::StartMovie(const std::string&, const std::string&) {}
void Tpluginimpl::FreeMovieWindow() {}

}  // namespace mirvanel::fennimo
