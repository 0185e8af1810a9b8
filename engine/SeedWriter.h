// What the seed-writing job does, apart from its thread: looks up the part
// addresses of each stored file, builds the seed in memory and saves it in
// one step, so a cancelled or failed job leaves no file behind and never
// touches one that was there.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/PluginRecords.h"
#include "common/SeedFormat.h"

namespace mirvanel {

inline constexpr std::string_view kSeedPartCountDiffersText = "분할된 파일수가 다릅니다.";
inline constexpr std::string_view kSeedBadAddressText = "잘못된 파일주소 입니다.";
inline constexpr std::string_view kSeedPreviewCancelText =
    "미르바넬 구버젼에서 생성 또는 분할파일주소를 바로 확인할수 없어 바로보기를 취소합니다.\r\n"
    "파일크기에 따라 시간이 오래 소요될수 있습니다.\r\n"
    "강제적으로 보고자 한다면 [프로그램 설정]-[파일전송] 에서 해당항목을 OFF 하세요.";

// A stored file of the catalogue, as far as a seed needs it.
struct SeedSourceFile {
  std::string name;
  std::int64_t size = 0;
  TDateTime date = 0;
  std::int32_t partCount = 0;  // the catalogue's count, written as is
  std::string postId;          // the file's index post
};

struct SeedWriteRequest {
  std::vector<SeedSourceFile> files;
  std::string path;
  std::string title;
  std::string description;
  bool preview = false;
  // Addresses known before the job starts (a file of an opened seed): written
  // for the file as they are, with no lookup.
  std::vector<std::string> addresses;
};

// What the job's frame offers: the stop request, the progress record, the
// blog lookups and the one notice.
class SeedWriterHost {
public:
  virtual ~SeedWriterHost() = default;
  virtual bool Terminated() = 0;
  virtual void SetProgressTotal(std::int64_t total) = 0;
  virtual void AddProgress(std::int64_t done) = 0;
  virtual void SetCurrentName(const std::string& name) = 0;
  virtual void SetError(bool error, const std::string& text) = 0;
  // The part addresses of a stored file from its index post; fromFileLinks
  // tells whether they are final addresses or attachment marks of an older
  // post. Empty on success, else the error text.
  virtual std::string LookUpParts(const SeedSourceFile& file, std::vector<std::string>& addresses,
                                  bool& fromFileLinks) = 0;
  // The address an attachment mark stands for; false when it has none.
  virtual bool ResolveAttachment(const std::string& mark, std::string& address) = 0;
  virtual bool PreviewCancelOn() = 0;  // c_previewcancel
  // Message 2033 with the text, lParam 2.
  virtual void SendPreviewNotice(const std::string& text) = 0;
};

enum class SeedWriteOutcome {
  Saved,
  Failed,     // the progress record holds the error
  Cancelled,  // terminated, or a preview given up on an older post
};

SeedWriteOutcome WriteSeed(const SeedWriteRequest& request, SeedWriterHost& host);

}  // namespace mirvanel
