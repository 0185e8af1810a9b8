// The window message numbers the program's threads and windows exchange, in
// one place so a window can include every job's header. One name per number
// and meaning: a number the program uses for two meanings has two names, and
// the receiving window tells them apart (wParam is the sending job, unless
// noted). Plug-ins keep their own numbers; they mean nothing here.
#pragma once

namespace mirvanel {

// Main window.
inline constexpr unsigned kMsgSecondStart = 1125;      // a second start: the arguments
inline constexpr unsigned kMsgRestoreFocus = 1824;     // to itself: restore the focus
inline constexpr unsigned kMsgOpenSeedArgument = 1924;  // to itself: open the forwarded argument as a seed
inline constexpr unsigned kMsgCloseForUpdate = 2023;   // update check: close at once, without questions

// Transfer view, from the transfer jobs.
inline constexpr unsigned kMsgUploadDone = 2024;    // one upload item done, failed or retrying; lParam 0
inline constexpr unsigned kMsgDownloadItem = 2026;  // one download item done, failed or retrying; lParam 0
inline constexpr unsigned kMsgFileExists = 2034;    // lParam the target path; answer 0 overwrite, 1 new name, 2 skip, 3 resume
inline constexpr unsigned kMsgQuestion = 2044;      // lParam the question; 1 yes, 0 no
inline constexpr unsigned kMsgTransferLog = 2027;   // lParam a log line for the current file

// Any job's target window, from the job frame.
inline constexpr unsigned kMsgStatusText = 2026;  // lParam the status text, valid during the call

// Login dialog, from the login job and the account.
inline constexpr unsigned kMsgStorageNotice = 2025;  // lParam the storage notice text
inline constexpr unsigned kMsgChooseBlog = 2026;     // wParam the address list; answer the index or -1

// Main window, from the single jobs.
inline constexpr unsigned kMsgDeleteDone = 2027;  // wParam the job, lParam 0
inline constexpr unsigned kMsgMoveDone = 2028;    // wParam the job, lParam 0
inline constexpr unsigned kMsgRebuildDone = 2029;  // not sent when cancelled
inline constexpr unsigned kMsgSeedWritten = 2030;  // not sent for previews or when cancelled
inline constexpr unsigned kMsgBalloon = 2033;      // wParam the text, lParam 2
inline constexpr unsigned kMsgRawLog = 2034;       // to the log sink: wParam kRawLogTitle, lParam the log

// Main window, from the local seed server.
inline constexpr unsigned kMsgSeedServerPort = 11025;  // wParam the port, 0 = none

}  // namespace mirvanel
