/*
 * Shows a picture in a zoomable, scrollable view that can be docked in the host. ShowImage starts
 * a PictureFetch whose end is queued back to the window thread, where FetchDone decodes the body
 * and hands the image to the view. An aborted fetch moves to retired_ and is destroyed only when
 * its own end arrives. Mouse handlers either pan the view or, in select mode, draw a rectangle in
 * picture coordinates that a later click inside zooms to. Select and fit modes are read from the
 * host settings and written back on destruction.
 */
#include "plugin/media/windows/Tfrmimage.h"

#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "common/PluginInterfaces.h"
#include "platform/Folders.h"
#include "plugin/media/core/PictureZoom.h"
#include "plugin/media/core/WallpaperSetter.h"
#include "plugin/media/windows/HostBalloon.h"
#include "plugin/media/windows/MagnifyCursor.h"
#include "plugin/media/windows/PreviewStep.h"
#include "plugin/media/windows/TIPicture.h"
#include "plugin/media/windows/Tfrmprint.h"

namespace mirvanel::fennimo {

namespace {

const char kNoPicture[] = "이미지가 없습니다.";
const char kWallpaperPrefix[] = "미르바넬 배경화면 ";

// Adds a menu entry. When keys are given, the action is also added to owner with a
// widget-with-children context, so the shortcut works while the viewer or its view has focus, even
// with the menu closed.
QAction* Item(QMenu* menu, QWidget* owner, const char* caption, QList<QKeySequence> keys = {}) {
  QAction* action = menu->addAction(QString::fromUtf8(caption));
  if (!keys.isEmpty()) {
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    owner->addAction(action);
  }
  return action;
}

}  // namespace

Tfrmimage::Tfrmimage(const FennimoContext& context, QWidget* parent) : QWidget(parent), context_(context) {
  // Without a parent this is a top-level window, shown without a frame.
  if (!parent) setWindowFlag(Qt::FramelessWindowHint);
  const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
  currentDesktop = desktop ? desktop : "";
  wallpaperFolder = DataFolder();

  imgview321 = new ImgView32(this);
  imgview321->move(0, 0);
  imgview321->setContextMenuPolicy(Qt::CustomContextMenu);
  imgview321->OnMouseDown = [this](QMouseEvent* e) { MouseDown(e); };
  imgview321->OnMouseMove = [this](QMouseEvent* e) { MouseMove(e); };
  imgview321->OnMouseUp = [this](QMouseEvent* e) { MouseUp(e); };
  imgview321->OnMouseLeave = [this] { imgview321->viewport()->unsetCursor(); };
  // Every wheel step, however large, scrolls by half the visible height; the sign of the vertical
  // delta only picks the direction.
  imgview321->OnMouseWheel = [this](QWheelEvent* e) {
    int half = imgview321->viewport()->height() / 2;
    imgview321->ScrollBy(0, e->angleDelta().y() >= 0 ? -half : half);
    e->accept();
  };

  PopupMenu1 = new QMenu(this);
  N1 = Item(PopupMenu1, this, "영역 선택 모드");
  N1->setCheckable(true);
  PopupMenu1->addSeparator();
  N2 = Item(PopupMenu1, this, "이전 이미지,포토", {QKeySequence(Qt::Key_PageUp)});
  N3 = Item(PopupMenu1, this, "다음 이미지,포토", {QKeySequence(Qt::Key_PageDown)});
  PopupMenu1->addSeparator();
  N4 = Item(PopupMenu1, this, "확대", {QKeySequence(Qt::KeypadModifier | Qt::Key_Plus)});
  N5 = Item(PopupMenu1, this, "축소", {QKeySequence(Qt::KeypadModifier | Qt::Key_Minus)});
  N14 = Item(PopupMenu1, this, "화면에 맞게 조정");
  N14->setCheckable(true);
  N11 = Item(PopupMenu1, this, "원래크기",
             {QKeySequence(Qt::Key_Return), QKeySequence(Qt::KeypadModifier | Qt::Key_Enter)});
  PopupMenu1->addSeparator();
  N6 = Item(PopupMenu1, this, "클립보드로 복사", {QKeySequence(Qt::CTRL | Qt::Key_C)});
  QMenu* wallpaper = PopupMenu1->addMenu(QString::fromUtf8("윈도우 배경화면"));
  N7 = wallpaper->menuAction();
  N8 = Item(wallpaper, this, "가운데");
  N9 = Item(wallpaper, this, "바둑판");
  N10 = Item(wallpaper, this, "늘리기");
  // Each data value is the tag N8Click passes on to WallpaperSetter::Set.
  N8->setData(1);
  N9->setData(2);
  N10->setData(3);
  PopupMenu1->addSeparator();
  N16 = Item(PopupMenu1, this, "인쇄하기", {QKeySequence(Qt::CTRL | Qt::Key_P)});

  connect(N1, &QAction::triggered, this, [this] { N1Click(); });
  connect(N2, &QAction::triggered, this, [this] { N2Click(); });
  connect(N3, &QAction::triggered, this, [this] { N3Click(); });
  connect(N4, &QAction::triggered, this, [this] { ZoomIn(); });
  connect(N5, &QAction::triggered, this, [this] { ZoomOut(); });
  connect(N14, &QAction::triggered, this, [this] { N14Click(); });
  connect(N11, &QAction::triggered, this, [this] { ActualSize(); });
  connect(N6, &QAction::triggered, this, [this] { N6Click(); });
  for (QAction* item : {N8, N9, N10})
    connect(item, &QAction::triggered, this, [this, item] { N8Click(item->data().toInt()); });
  connect(N16, &QAction::triggered, this, [this] { N16Click(); });
  // The checkmarks are synced just before the menu opens, so they match the current modes.
  connect(imgview321, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    PopupMenu1Popup();
    PopupMenu1->popup(imgview321->mapToGlobal(at));
  });

  HostSettings store = context_.Store();
  // Restored from the same keys the destructor writes.
  selectMode_ = std::uint8_t(store.ReadInteger("selectmode", 0, 0, 1));
  fitSize_ = std::uint8_t(store.ReadInteger("fitsize", 0, 0, 1));
}

Tfrmimage::~Tfrmimage() {
  // Workers post to this window: they end before it does.
  AbortFetch();
  // Retired fetches are destroyed here, because their queued ends are not delivered once this
  // window is destroyed.
  retired_.clear();
  HostSettings store = context_.Store();
  store.WriteInteger("selectmode", selectMode_);
  store.WriteInteger("fitsize", fitSize_);
}

void Tfrmimage::SetViewBounds(int left, int top, int width, int height) {
  setGeometry(left, top, width, height);
  imgview321->setGeometry(0, 0, width, height);
  // A fit asked for while the view had no usable size is tried again once bounds arrive.
  if (fitPending_) ApplyFit();
}

void Tfrmimage::AbortFetch() {
  if (!fetch_) return;
  fetch_->Abort();
  // Kept alive rather than destroyed: FetchDone erases it when its end comes back.
  retired_.push_back(std::move(fetch_));
}

void Tfrmimage::ShowImage(const std::string& fileName, const std::string& url) {
  AbortFetch();
  pendingName_ = fileName;
  // The worker's end comes back to this thread; the window outlives every worker.
  auto holder = std::make_shared<PictureFetch*>(nullptr);
  fetch_ = std::make_unique<PictureFetch>(url, bodyLimit, [this, holder] {
    QMetaObject::invokeMethod(this, [this, holder] { FetchDone(*holder); }, Qt::QueuedConnection);
  });
  *holder = fetch_.get();
}

void Tfrmimage::FetchDone(PictureFetch* fetch) {
  // The end of an aborted fetch only releases it; its result is never shown.
  for (auto it = retired_.begin(); it != retired_.end(); ++it) {
    if (it->get() == fetch) {
      retired_.erase(it);
      return;
    }
  }
  // Ends from any fetch that is neither current nor retired are ignored.
  if (!fetch_ || fetch_.get() != fetch) return;
  std::unique_ptr<PictureFetch> done = std::move(fetch_);
  if (!done->Ok()) {
    if (context_.prompts) context_.prompts->ShowError(this, QString::fromStdString(done->Error()));
    return;
  }
  TIPicture picture;
  try {
    picture.LoadFromStream(done->Body());
  } catch (const std::exception& e) {
    if (context_.prompts) context_.prompts->ShowError(this, QString::fromUtf8(e.what()));
    return;
  }
  // The name is taken over only once a picture decodes, so a failed fetch keeps the earlier name
  // used for printing.
  fileName_ = pendingName_;
  imgview321->SetBitmap(picture.Image());
  if (fitSize_) ApplyFit();
}

void Tfrmimage::ApplyFit() {
  const QImage& bitmap = imgview321->Bitmap();
  auto scale = FitScale(imgview321->width(), imgview321->height(), bitmap.width(), bitmap.height());
  // When FitScale gives no scale and a picture is loaded, the fit stays pending for SetViewBounds
  // to retry.
  fitPending_ = !scale && !bitmap.isNull();
  if (scale) imgview321->SetScale(*scale);
}

void Tfrmimage::PopupMenu1Popup() {
  N1->setChecked(selectMode_ != 0);
  N14->setChecked(fitSize_ != 0);
}

void Tfrmimage::N1Click() {
  selectMode_ = selectMode_ ? 0 : 1;
  N1->setChecked(selectMode_ != 0);
}

void Tfrmimage::N2Click() { StepPreview(context_.host, context_.settings.previewImage, -1, imgview321); }
void Tfrmimage::N3Click() { StepPreview(context_.host, context_.settings.previewImage, 1, imgview321); }

void Tfrmimage::ZoomIn() {
  imgview321->SetScale(fennimo::ZoomIn(imgview321->Scale()));
  ZoomNotice();
}

void Tfrmimage::ZoomOut() {
  imgview321->SetScale(fennimo::ZoomOut(imgview321->Scale()));
  ZoomNotice();
}

void Tfrmimage::ActualSize() {
  imgview321->SetScale(1.0);
  ZoomNotice();
}

void Tfrmimage::ZoomNotice() {
  QPoint topLeft = imgview321->mapToGlobal(QPoint(0, 0));
  int left = topLeft.x();
  int right = left + imgview321->width();
  int bottom = topLeft.y() + imgview321->height();
  // Rounded to a whole percent: a scale of 1.234 reads 123%, shown centred under the view's bottom
  // edge.
  std::string text = std::to_string(std::lround(imgview321->Scale() * 100)) + "%";
  ShowHostBalloonAt(context_.host, text, "알림", left + (right - left) / 2, bottom, 3000, kBalloonInformation);
}

void Tfrmimage::N14Click() {
  fitSize_ = fitSize_ ? 0 : 1;
  N14->setChecked(fitSize_ != 0);
  if (fitSize_) {
    ApplyFit();
  } else {
    // Turning fit off drops any pending fit and returns to actual size.
    fitPending_ = false;
    imgview321->SetScale(1.0);
  }
}

bool Tfrmimage::InsideSelection(const QPointF& p) const {
  const auto& selection = imgview321->Selection();
  return selection && QRectF(*selection).contains(p);
}

void Tfrmimage::MouseDown(QMouseEvent* event) {
  // Right clicks are left to the context menu.
  if (event->button() == Qt::RightButton) return;
  imgview321->setFocus();
  QPoint at = event->position().toPoint();
  if (!selectMode_) {
    dragX_ = at.x();
    dragY_ = at.y();
    dragging_ = 1;
    imgview321->viewport()->setCursor(Qt::SizeAllCursor);
    return;
  }
  QPointF p = imgview321->ControlToBitmap(at);
  // A click inside the selection zooms to it. The scale is picture width over selection width, so
  // 200 of 800 pixels gives 4.0, and the view then centres on the clicked point.
  if (InsideSelection(p)) {
    QRect selection = *imgview321->Selection();
    imgview321->SetSelection(std::nullopt);
    imgview321->viewport()->unsetCursor();
    // A line-thin selection has no width to zoom to: it is only dropped.
    if (selection.width() > 0) {
      imgview321->SetScale(double(imgview321->Bitmap().width()) / selection.width());
      imgview321->ScrollToCenter(p);
    }
    return;
  }
  // Otherwise a new selection starts at the clicked picture pixel, floored so that coordinates
  // left of or above the picture round down.
  selStartX_ = selEndX_ = int(std::floor(p.x()));
  selStartY_ = selEndY_ = int(std::floor(p.y()));
  selecting_ = 1;
}

void Tfrmimage::MouseMove(QMouseEvent* event) {
  QPoint at = event->position().toPoint();
  QPointF q = imgview321->ControlToBitmap(at);
  if (selectMode_) {
    // The magnifier cursor marks where a click would zoom.
    if (InsideSelection(q))
      imgview321->viewport()->setCursor(MagnifyCursor());
    else
      imgview321->viewport()->unsetCursor();
    if (!selecting_) return;
    int x = int(std::floor(q.x()));
    int y = int(std::floor(q.y()));
    // Moves of under 5 picture pixels on both axes are ignored, so a plain click draws nothing.
    // From (10,10), a move to (13,12) shows nothing, while (16,12) does.
    if (std::abs(x - selStartX_) < 5 && std::abs(y - selStartY_) < 5) return;
    selEndX_ = x;
    selEndY_ = y;
    ShowSelection();
  } else if (dragging_) {
    // Scrolls against the mouse movement so the picture follows the pointer: dragging 10 pixels
    // right scrolls 10 left.
    imgview321->ScrollBy(dragX_ - at.x(), dragY_ - at.y());
    dragX_ = at.x();
    dragY_ = at.y();
  }
}

void Tfrmimage::ShowSelection() {
  const QImage& bitmap = imgview321->Bitmap();
  // Corners are ordered and clamped to the picture. On a 100x80 picture, a drag from (50,40) to
  // (-10,90) gives left 0, right 50, top 40 and bottom 80.
  int left = std::clamp(std::min(selStartX_, selEndX_), 0, bitmap.width());
  int right = std::clamp(std::max(selStartX_, selEndX_), 0, bitmap.width());
  int top = std::clamp(std::min(selStartY_, selEndY_), 0, bitmap.height());
  int bottom = std::clamp(std::max(selStartY_, selEndY_), 0, bitmap.height());
  imgview321->SetSelection(QRect(left, top, right - left, bottom - top));
}

void Tfrmimage::MouseUp(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) return;
  if (selectMode_) {
    QPointF p = imgview321->ControlToBitmap(event->position().toPoint());
    // A release on the start pixel counts as a plain click, which clears any selection.
    if (selecting_ && int(std::floor(p.x())) == selStartX_ && int(std::floor(p.y())) == selStartY_)
      imgview321->SetSelection(std::nullopt);
    selecting_ = 0;
  } else {
    dragging_ = 0;
    imgview321->viewport()->unsetCursor();
  }
}

void Tfrmimage::N6Click() {
  const QImage& bitmap = imgview321->Bitmap();
  if (bitmap.isNull()) {
    if (context_.prompts) context_.prompts->ShowError(this, QString::fromUtf8(kNoPicture));
    return;
  }
  const auto& selection = imgview321->Selection();
  // With a selection, only that part is copied.
  QImage copy = selection ? bitmap.copy(*selection) : bitmap;
  QGuiApplication::clipboard()->setImage(copy.convertToFormat(QImage::Format_ARGB32));
  if (context_.prompts) context_.prompts->ShowInformation(this, QString::fromUtf8("클립보드에 복사되었습니다."));
}

void Tfrmimage::N8Click(int tag) {
  const QImage& bitmap = imgview321->Bitmap();
  // Shows an error and returns void, so return fail(...) also ends N8Click.
  auto fail = [this](const char* text) {
    if (context_.prompts) context_.prompts->ShowError(this, QString::fromUtf8(text));
  };
  if (bitmap.isNull()) return fail(kNoPicture);
  // A new name each time: desktops ignore a change to the address they already show.
  QDir folder(QString::fromStdString(wallpaperFolder));
  folder.mkpath(".");
  QString name = QString::fromUtf8(kWallpaperPrefix) + QString::number(QDateTime::currentMSecsSinceEpoch()) + "-" +
                 QString::number(++wallpaperSerial_) + ".png";
  QString path = folder.filePath(name);
  const char* cannot = "이 데스크톱에서는 배경화면을 바꿀 수 없습니다.";
  WallpaperDesktop desktop = DesktopFromEnvironment(currentDesktop);
  // Unknown desktops are refused before any file is written.
  if (desktop == WallpaperDesktop::kNone) return fail(cannot);
  if (!bitmap.save(path, "PNG")) return fail(cannot);
  SpawnCommandRunner spawned;
  if (!WallpaperSetter(runner ? *runner : spawned, desktop).Set(path.toStdString(), tag)) {
    // The file the desktop did not take is deleted again.
    QFile::remove(path);
    return fail(cannot);
  }
  // The desktop now shows the new file: the earlier ones can go.
  for (const QString& old : folder.entryList({QString::fromUtf8(kWallpaperPrefix) + "*.png"}, QDir::Files)) {
    // Every other file with the prefix is removed, including files left from earlier runs.
    if (old != name) folder.remove(old);
  }
  wallpaperPath_ = path.toStdString();
  if (context_.prompts) context_.prompts->ShowInformation(this, QString::fromUtf8("윈도우 배경화면을 변경했습니다."));
}

void Tfrmimage::N16Click() {
  const QImage& bitmap = imgview321->Bitmap();
  if (bitmap.isNull()) {
    if (context_.prompts) context_.prompts->ShowError(this, QString::fromUtf8(kNoPicture));
    return;
  }
  // Parented to the application window when the context has one, otherwise to this viewer.
  Tfrmprint form(context_, bitmap, QString::fromStdString(fileName_), context_.applicationWindow ? context_.applicationWindow : this);
  // A set runPrint is called instead of the modal exec.
  if (runPrint)
    runPrint(form);
  else
    form.exec();
}

}  // namespace mirvanel::fennimo
