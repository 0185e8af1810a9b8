// The program's side of the update library's two exports. The library runs on
// the program's update thread and reaches the user only through this record,
// which the program implements on its GUI thread (both calls block until the
// user has answered). Texts are UTF-8.
#pragma once

#include <cstdint>

namespace mirvanel {

extern "C" {

struct UpdateOwner {
  void* context;
  // Shows a notice with an OK button.
  void (*notice)(void* context, const char* caption, const char* text);
  // Asks a yes/no question: 1 yes, 0 no.
  int32_t (*ask)(void* context, const char* caption, const char* text);
  // 1 once the program is closing: the library ends a transfer under way at
  // once and returns 0 without further questions. May be null.
  int32_t (*stopped)(void* context);
};

// findupdate: 1 when pending files wait for the launcher (the user was told), else 0.
typedef int32_t (*FindUpdateProc)(const UpdateOwner* owner);
// checkupdate: 0 nothing to do, 1 a finishing program was started and the
// caller must close, 2 files are pending and the user agreed to restart now.
typedef int32_t (*CheckUpdateProc)(const UpdateOwner* owner, const char* listAddress);

}  // extern "C"

// A null owner drops notices and answers every question No.
inline void NotifyOwner(const UpdateOwner* owner, const char* caption, const char* text) {
  if (owner && owner->notice) owner->notice(owner->context, caption, text);
}
inline bool OwnerStopped(const UpdateOwner* owner) {
  return owner && owner->stopped && owner->stopped(owner->context) == 1;
}
inline bool AskOwner(const UpdateOwner* owner, const char* caption, const char* text) {
  return owner && owner->ask && owner->ask(owner->context, caption, text) == 1;
}

inline constexpr const char* kUpdateLibraryFile = "libgestrel.so";
inline constexpr const char* kUpdateLauncherFile = "launch";

}  // namespace mirvanel
