// The preview entry points: which kind takes a file, and the window it shows in.
#include "plugin/media/windows/Tpluginimpl.h"

#include "plugin/media/windows/GuardedCall.h"
#include "plugin/media/windows/Tfrmmain.h"

namespace mirvanel::fennimo {

Tfrmmain* Tpluginimpl::PlayerWindow() const { return player_.data(); }

// Creates the player window on the first call and keeps it in player_ for every later one.
// PlayerWindow only reads player_ and may return null.
Tfrmmain* Tpluginimpl::Player() {
  if (!player_) player_ = new Tfrmmain(context_);
  return player_;
}

// Records the kind and mode that SetParentWindow, SetBounds and GetPreviewMode act on later. It
// returns 1 for unknown kinds, and otherwise only when that kind's use...Default setting is
// exactly 1. A movie sets previewMode_ to 1 but leaves previewKind_ at the previous file's kind.
std::int32_t Tpluginimpl::CanPreview(const char* fileName) noexcept {
  return Guarded([&] {
    // A null file name is treated as an empty one.
    TFileKind kind = GetFileKind(fileName ? fileName : "");
    if (kind != kKindMovie) previewKind_ = kind;
    switch (kind) {
      case kKindPicture:
        previewMode_ = 0;
        return context_.settings.useImageDefault == 1 ? 1 : 0;
      case kKindMusic:
        previewMode_ = 0;
        return context_.settings.useMusicDefault == 1 ? 1 : 0;
      case kKindMovie:
        previewMode_ = 1;
        return context_.settings.useMovieDefault == 1 ? 1 : 0;
      default:
        return 1;
    }
  });
}

std::int32_t Tpluginimpl::GetPreviewMode() noexcept { return previewMode_; }
std::int32_t Tpluginimpl::GetPreviewKind() noexcept { return previewKind_; }

std::int32_t Tpluginimpl::SetParentWindow(QWidget* parent) noexcept {
  return Guarded([&] {
    // A null parent ends the preview: the picture is freed, and the player, if one exists, is
    // detached rather than deleted.
    if (!parent) {
      PictureFree();
      // Closing stops the playing; the window stays for the next song.
      if (player_) player_->Detach();
      return 0;
    }
    // The kind stored by the last CanPreview decides where the parent goes, and Player() creates
    // the music window if needed. Any other kind ignores the parent.
    if (previewKind_ == kKindPicture) PictureSetParent(parent);
    else if (previewKind_ == kKindMusic) Player()->Dock(parent);
    return 0;
  });
}

std::int32_t Tpluginimpl::SetBounds(std::int32_t left, std::int32_t top, std::int32_t width,
                                    std::int32_t height) noexcept {
  return Guarded([&] {
    // Music bounds apply only when a player already exists; no window is created here.
    if (previewKind_ == kKindPicture) PictureSetBounds(left, top, width, height);
    else if (previewKind_ == kKindMusic && player_) player_->setGeometry(left, top, width, height);
    return 0;
  });
}

std::int32_t Tpluginimpl::Preview(const char* fileName, const char* url) noexcept {
  return Guarded([&] {
    std::string name = fileName ? fileName : "";
    // Unlike SetParentWindow, the kind here is taken from this file name, not from previewKind_.
    switch (GetFileKind(name)) {
      case kKindMusic:
        // Only into the window SetParentWindow docked.
        if (player_ && player_->IsDocked()) player_->PlayItem(name, url ? url : "");
        break;
      case kKindPicture:
        PictureShow(name, url ? url : "");
        break;
      case kKindMovie:
        // A movie needs a url; with a null url nothing is shown.
        if (url) PreviewMovie(name, url);
        break;
      default:
        break;
    }
    return 0;
  });
}

}  // namespace mirvanel::fennimo
