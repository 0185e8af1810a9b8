/*
 * Builds a seed image in memory file by file and writes it with one call at the end. Each file's
 * addresses come either unchanged from request.addresses or from the host's lookup, whose
 * attachment marks are then resolved one by one. Progress is counted in parts: the total is the
 * sum of partCount, and a file adds its whole count at once when the lookup gave final links, or
 * one per resolved mark. Stop requests are checked between files and between marks.
 */
#include "engine/SeedWriter.h"

#include <cerrno>
#include <cstring>

#include "common/SeedFormat.h"
#include "platform/FileIO.h"

namespace mirvanel {

SeedWriteOutcome WriteSeed(const SeedWriteRequest& request, SeedWriterHost& host) {
  // When addresses are pre-filled, every file of the request is written with that same list and
  // adds no progress.
  const bool preFilled = !request.addresses.empty();
  std::int64_t total = 0;
  for (const SeedSourceFile& f : request.files) total += f.partCount;
  host.SetProgressTotal(total);

  SeedImage image(request.title, request.description, static_cast<std::int32_t>(request.files.size()));
  std::vector<std::string> addresses = request.addresses;
  for (const SeedSourceFile& file : request.files) {
    if (host.Terminated()) return SeedWriteOutcome::Cancelled;
    host.SetCurrentName(file.name);
    if (!preFilled) {
      addresses.clear();
      bool fromFileLinks = false;
      std::string error = host.LookUpParts(file, addresses, fromFileLinks);
      if (!error.empty()) {
        host.SetError(true, error);
        return SeedWriteOutcome::Failed;
      }
      // A lookup that disagrees with the catalogue's part count fails the whole seed, since
      // partCount is written as is beside the addresses.
      if (addresses.size() != static_cast<std::size_t>(file.partCount)) {
        host.SetError(true, std::string(kSeedPartCountDiffersText));
        return SeedWriteOutcome::Failed;
      }
      if (fromFileLinks) {
        host.AddProgress(file.partCount);
      } else if (request.preview && host.PreviewCancelOn()) {
        // Resolving every mark of an older post may take long; a preview is
        // not worth that unless the user asked for it.
        host.SendPreviewNotice(std::string(kSeedPreviewCancelText));
        return SeedWriteOutcome::Cancelled;
      } else {
        for (std::string& address : addresses) {
          if (host.Terminated()) return SeedWriteOutcome::Cancelled;
          std::string resolved;
          if (!host.ResolveAttachment(address, resolved)) {
            host.SetError(true, std::string(kSeedBadAddressText));
            return SeedWriteOutcome::Failed;
          }
          // Each mark is replaced in place, so the list handed to AddFile holds only resolved
          // addresses.
          address = std::move(resolved);
          host.AddProgress(1);
        }
      }
    }
    image.AddFile({file.name, file.size, file.partCount, file.date, addresses});
  }
  if (host.Terminated()) return SeedWriteOutcome::Cancelled;
  // One rename at the end: a failure never leaves half a seed or touches an old one.
  if (!WriteFileAtomic(request.path, image.Bytes(), 0644)) {
    host.SetError(true, std::string(kSeedSaveFailedText) + " (" + std::strerror(errno) + ")");
    return SeedWriteOutcome::Failed;
  }
  return SeedWriteOutcome::Saved;
}

}  // namespace mirvanel
