/*
 * Walks the host's list from the current index one step at a time in the given direction, skipping
 * entries that cannot be read or whose extension is not listed. The first match is previewed with
 * this plug-in. Running off either end shows a notice.
 */
#include "plugin/media/windows/PreviewStep.h"

#include "common/PluginInterfaces.h"
#include "common/RecordText.h"
#include "common/TextHelpers.h"
#include "plugin/media/core/FileKind.h"
#include "plugin/media/windows/HostBalloon.h"

namespace mirvanel::fennimo {

void StepPreview(IPluginHost_V1* host, const std::string& extensions, int direction, QWidget* window) {
  if (!host) return;
  std::int32_t count = host->GetFileCount();
  std::int32_t current = host->GetCurrentIndex();
  for (std::int32_t i = current + direction; i >= 0 && i < count; i += direction) {
    TListFileRec record{};
    if (host->GetListFile(i, &record) != 0) continue;
    if (!ExtensionInList(ExtractFileExt(RecordText(record.filename)), extensions)) continue;
    host->SelectAndPreview("plug_fennimo", i);
    return;
  }
  // A positive direction that found nothing means the list's end was reached.
  ShowHostBalloon(host, direction > 0 ? "마지막입니다." : "처음입니다.", "알림", window, 3000, kBalloonInformation);
}

}  // namespace mirvanel::fennimo
