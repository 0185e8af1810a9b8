// The preview panel under the file list: a thin header strip (icon, caption,
// close button) over either the embedded browser or the window of a preview
// plug-in docked into it. The browser is made on first use; the program's
// own player page gets window.external (Texternal), no other page does.
#pragma once

#include <functional>
#include <string>

#include <QUrl>
#include <QWidget>

class QLabel;
class QToolButton;
class QWebChannel;
class QWebEngineView;

namespace mirvanel {

class IPreviewPlugin_V1;
class TPluginManager;
class Texternal;

class Tframewb : public QWidget {
  Q_OBJECT
public:
  struct Hooks {
    std::function<TPluginManager*()> plugins;         // the loaded plug-ins, or null
    std::function<void(bool back, bool forward)> history;  // the window's back and forward commands
    std::function<void(int height)> closing;          // the close button, before the frame hides
    std::function<void()> mediaEnded;                 // the player page's music ended
    std::function<QString()> downloadFolder;          // where a followed file link saves
  };
  static constexpr const char* kBrowserCaption = "이미지를 보거나 음악파일,동영상을 재생합니다.";

  explicit Tframewb(Hooks hooks, QWidget* parent = nullptr);
  ~Tframewb() override;

  // Null: the browser (made now when it does not exist yet). A plug-in: its
  // window docked below the header; the browser is blanked and hidden.
  void ShowPreview(IPreviewPlugin_V1* plugin);
  // The first loaded preview plug-in of that name (ignoring case) lets go
  // of the frame; an empty name does nothing.
  void DetachPreview(const std::string& name);
  // Lets go of the docked plug-in and forgets its name and kind.
  void Undock();
  // The close button.
  void Image1Click();

  void Navigate(const QUrl& url);
  void Back();
  void Forward();

  QWebEngineView* Browser() const { return wb1_; }
  const std::string& DockedName() const { return dockedName_; }
  int DockedKind() const { return dockedKind_; }
  int HeaderHeight() const;

protected:
  void resizeEvent(QResizeEvent* event) override;

private:
  IPreviewPlugin_V1* FindPreview(const std::string& name) const;  // no reference of its own
  void CreateBrowser();
  void SetHeader(const QString& caption, const QString& hint, const QPixmap& icon);
  void DockBounds(IPreviewPlugin_V1* plugin);

  Hooks hooks_;
  QWidget* panel1_;
  QLabel* image2_;
  QLabel* label1_;
  QToolButton* image1_;
  QLabel* image3_;
  QWebEngineView* wb1_ = nullptr;
  QWebChannel* channel_ = nullptr;
  Texternal* external_ = nullptr;
  std::string dockedName_;
  int dockedKind_ = 0;
};

}  // namespace mirvanel
