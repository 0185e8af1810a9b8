#include "plugin/media/windows/Tfrmvideo.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/TextHelpers.h"
#include "platform/qt/QtMessageTarget.h"
#include "plugin/media/core/ShellExecuteErrorText.h"
#include "plugin/media/core/Tdownload.h"
#include "plugin/media/core/ThousandsText.h"
#include "plugin/media/windows/FennimoContext.h"

namespace mirvanel::fennimo {

namespace {

QString Grouped(std::int64_t n) { return QString::fromStdString(ThousandsText(n)); }

}  // namespace

Tfrmvideo::Tfrmvideo(const FennimoContext& context, QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint), context_(context) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("파일 버퍼링");
  Label1 = new QLabel(this);
  Label2 = new QLabel("옵션에서 다운로드되는 파일을 지정곳에 동시에 저장하게 할 수 있습니다.", this);
  Label2->setToolTip(Label2->text());
  Label2->setWordWrap(true);
  ProgressBar1 = new QProgressBar(this);
  ProgressBar1->setRange(0, 1000);
  ProgressBar1->setValue(0);
  ProgressBar1->setTextVisible(false);
  BitBtn1 = new QPushButton("중지", this);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Label1);
  layout->addWidget(ProgressBar1);
  auto* row = new QHBoxLayout;
  row->addWidget(Label2, 1);
  row->addWidget(BitBtn1);
  layout->addLayout(row);
  resize(420, 110);
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });

  // FormCreate
  HostSettings store = context_.Store();
  move(store.ReadInteger("frmvideoleft", 150, -32768, 32767), store.ReadInteger("frmvideotop", 150, -32768, 32767));
  target_ = QtMessageTarget::create([this](unsigned m, WParam w, LParam l) { return WndProc(m, w, l); });
}

Tfrmvideo::~Tfrmvideo() {
  // FormDestroy
  HostSettings store = context_.Store();
  store.WriteInteger("frmvideoleft", x());
  store.WriteInteger("frmvideotop", y());
  StopDownload();
}

void Tfrmvideo::StopDownload() {
  // A thread waiting for this window is released first, so the join cannot
  // wait on a message nobody will handle.
  target_->close();
  if (download_) {
    download_->Abort();
    download_->WaitFor();
    download_.reset();
  }
}

void Tfrmvideo::closeEvent(QCloseEvent* event) {
  closed_ = true;
  QWidget::closeEvent(event);
}

void Tfrmvideo::StartDownload(const std::string& fileName, const std::string& address) {
  // The name comes from someone else's seed: it must stay one name in our folder.
  std::string name;
  RemoveInvalidFileChars(fileName, name);
  if (name.empty() || name == "." || name == "..") {
    context_.prompts->ShowError(this, "잘못된 파일이름 입니다.");
    close();
    return;
  }
  Label1->setText("실행 준비중입니다...");
  std::string savedAs;
  HostSettings store = context_.Store();
  if (store.ReadInteger("moviesavedialog", 0, 0, 1) == 1) {
    QString folder = QString::fromStdString(store.ReadString("lastdir", ""));
    QString path = context_.prompts->ChooseSaveFile(this, folder, QString::fromStdString(name), "*.*");
    if (path.isEmpty()) {
      close();
      return;
    }
    QString dir = QFileInfo(path).absolutePath();
    if (!dir.endsWith('/')) dir += '/';
    store.WriteString("lastdir", dir.toStdString());
    savedAs = path.toStdString();
  }
  download_ = std::make_unique<Tdownload>(target_, name, address, savedAs, context_.workFolder + kMovieTempFolder);
  download_->Start();
}

LResult Tfrmvideo::WndProc(unsigned message, WParam, LParam) {
  switch (message) {
    case kMovieOpenMessage:
      Open();
      break;
    case kMovieProgressMessage:
      Progress();
      break;
    case kMovieDoneMessage:
      if (download_ && download_->Succeeded()) {
        // A short movie never passes the threshold: it is opened whole.
        if (!download_->Opened()) Open();
      } else if (download_ && !download_->Terminated()) {
        context_.prompts->ShowError(this, kMovieFailedText);
      }
      // A box still up is answered first: it belongs to this window.
      done_ = true;
      if (boxesUp_ == 0) close();
      break;
  }
  return 0;
}

void Tfrmvideo::ShowOpenFailure(const QString& text) {
  QPointer<Tfrmvideo> self(this);
  ++boxesUp_;
  context_.prompts->ShowError(this, text);
  if (!self) return;
  if (--boxesUp_ == 0 && done_) close();
}

void Tfrmvideo::Open() {
  const std::string& path = download_->TargetPath();
  if (context_.settings.movieType != 0) {
    // The answer comes once xdg-open is done, the window going on meanwhile.
    // A short movie's window has closed by then: the box goes to the host's.
    QPointer<Tfrmvideo> window(this);
    QPointer<QWidget> host(context_.applicationWindow);
    PromptSeam* prompts = context_.prompts;
    context_.desktop->Open(path, [window, host, prompts](int code) {
      const QString error = QString::fromStdString(ShellExecuteErrorText(code));
      if (error.isEmpty()) return;
      if (window && !window->IsClosed())
        window->ShowOpenFailure(error);
      else
        prompts->ShowError(host, error);
    });
  } else {
    // One argument, whatever the name holds; the program's own failure is not reported.
    context_.desktop->StartProgram(context_.settings.movieExecute, {path});
  }
}

void Tfrmvideo::Progress() {
  const std::int64_t size = download_->Size();
  const std::int64_t received = download_->Received();
  if (size > 0) ProgressBar1->setValue(static_cast<int>(std::min<std::int64_t>(1000, received * 1000 / size)));
  Label1->setText(QString("버퍼링중... %1 byte/%2 byte").arg(Grouped(received), Grouped(size)));
}

void Tfrmvideo::BitBtn1Click() {
  StopDownload();
  close();
}

}  // namespace mirvanel::fennimo
