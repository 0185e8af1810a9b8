// What a transfer row shows, worked out from one progress snapshot.
#pragma once

#include <cstdint>
#include <string>

#include <QString>

#include "engine/Ttransrec.h"

namespace mirvanel {

enum TransferColumn { kColName, kColSize, kColDone, kColProgress, kColSpeed, kColRemaining, kTransferColumns };

// The file name of a path (what follows its last "/"), as the user reads it.
QString FileNamePart(const std::string& path);
// Seconds left at the current speed; 0 while nothing moves or nothing is left.
std::int64_t RemainingSeconds(const TtransrecData& record);
// Transferred / size, within 0..1 (0 for an empty file).
double ProgressRatio(const TtransrecData& record);
// "57%"
QString ProgressText(const TtransrecData& record);
// The text of a column of a transfer row (the progress column has none).
QString TransferCellText(const TtransrecData& record, int column);
// The full path, then the figures on one line.
QString TransferHint(const TtransrecData& record);

}  // namespace mirvanel
