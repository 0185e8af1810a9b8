// The picture viewer docked into the host's preview area: fetches a picture
// on a worker, shows it zoomable and scrollable, and offers selection zoom,
// fit to window, previous/next, copy, wallpaper and printing.
#pragma once

#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "plugin/media/core/CommandRunner.h"
#include "plugin/media/core/PictureFetch.h"
#include "plugin/media/windows/FennimoContext.h"
#include "plugin/media/windows/ImgView32.h"

namespace mirvanel::fennimo {

class Tfrmprint;

class Tfrmimage final : public QWidget {
public:
  Tfrmimage(const FennimoContext& context, QWidget* parent);
  ~Tfrmimage() override;

  void ShowImage(const std::string& fileName, const std::string& url);
  void SetViewBounds(int left, int top, int width, int height);
  // Stops a fetch under way (the window is being undocked).
  void AbortFetch();

  // Seams for tests.
  std::int64_t bodyLimit = kPictureBodyLimit;
  CommandRunner* runner = nullptr;          // empty: spawned programs
  std::string currentDesktop;               // XDG_CURRENT_DESKTOP when created
  std::string wallpaperFolder;              // DataFolder() when created
  std::function<void(Tfrmprint&)> runPrint;  // empty: shown modally

  ImgView32* imgview321 = nullptr;
  QMenu* PopupMenu1 = nullptr;
  QAction *N1, *N2, *N3, *N4, *N5, *N14, *N11, *N6, *N7, *N8, *N9, *N10, *N16;

  void PopupMenu1Popup();
  void N1Click();
  void N2Click();
  void N3Click();
  void ZoomIn();
  void ZoomOut();
  void ActualSize();
  void N14Click();
  void N6Click();
  void N8Click(int tag);
  void N16Click();

  const std::string& FileName() const { return fileName_; }
  bool SelectMode() const { return selectMode_; }
  bool FitSize() const { return fitSize_; }
  bool Fetching() const { return bool(fetch_); }
  const std::string& WallpaperPath() const { return wallpaperPath_; }

private:
  void FetchDone(PictureFetch* fetch);
  void ApplyFit();
  void ZoomNotice();
  void MouseDown(QMouseEvent* event);
  void MouseMove(QMouseEvent* event);
  void MouseUp(QMouseEvent* event);
  void ShowSelection();
  bool InsideSelection(const QPointF& p) const;

  const FennimoContext& context_;
  std::unique_ptr<PictureFetch> fetch_;
  std::vector<std::unique_ptr<PictureFetch>> retired_;  // aborted, waiting for their end
  std::string pendingName_;

  // Panning.
  int dragX_ = 0, dragY_ = 0;
  std::uint8_t dragging_ = 0;
  // Selecting, in picture coordinates.
  int selStartX_ = 0, selStartY_ = 0, selEndX_ = 0, selEndY_ = 0;
  std::uint8_t selecting_ = 0;
  std::uint8_t selectMode_ = 0;
  std::uint8_t fitSize_ = 0;
  bool fitPending_ = false;  // fit asked for before the view had a size
  std::string fileName_;
  std::string wallpaperPath_;
  int wallpaperSerial_ = 0;
};

}  // namespace mirvanel::fennimo
