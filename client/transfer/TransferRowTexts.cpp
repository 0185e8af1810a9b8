/*
 * Turns one TtransrecData snapshot into the strings of a transfer row and its tooltip, using the
 * engine's size, thousands and duration formatters. Nothing here keeps state, so each call depends
 * only on the record passed in.
 */
#include "client/transfer/TransferRowTexts.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <QFile>

#include "common/TextHelpers.h"
#include "engine/TransferTexts.h"

namespace mirvanel {

namespace {

QString Utf8(const std::string& text) { return QString::fromStdString(text); }

QString SizeText(std::int64_t bytes) {
  std::string size;
  FormatFileSize(bytes, size);
  // Exact bytes with thousands grouping, then the formatted size in parentheses.
  return QStringLiteral("%1 (%2)").arg(Utf8(FormatThousands(bytes)), Utf8(size));
}

QString SpeedText(double speed) {
  // A NaN or infinite speed shows as 0; other speeds round to the nearest whole number.
  return Utf8(FormatThousands(std::llround(std::isfinite(speed) ? speed : 0.0))) + QStringLiteral(" kb/초");
}

QString DurationText(std::int64_t seconds) {
  std::string text;
  // Clamped because FormatDuration takes an int.
  FormatDuration(static_cast<int>(std::min<std::int64_t>(seconds, std::numeric_limits<int>::max())), text);
  return Utf8(text);
}

}  // namespace

QString FileNamePart(const std::string& path) {
  // Only '/' splits the path; a path with none is its own name.
  const auto slash = path.find_last_of('/');
  return QFile::decodeName(QByteArray::fromStdString(slash == std::string::npos ? path : path.substr(slash + 1)));
}

std::int64_t RemainingSeconds(const TtransrecData& record) {
  const double speed = record.SpeedKBps();
  const std::int64_t left = record.Size() - record.Transferred();
  // !(speed > 0) also rejects NaN. With 5,000,000 bytes left at 500 KB/s, the result is 5,000,000
  // / 1000 / 500 = 10 seconds.
  if (!(speed > 0) || !std::isfinite(speed) || left <= 0) return 0;
  return std::llround(static_cast<double>(left) / 1000.0 / speed);
}

double ProgressRatio(const TtransrecData& record) {
  // A size of zero or less gives 0 instead of dividing by zero.
  if (record.Size() <= 0) return 0;
  const double ratio = static_cast<double>(record.Transferred()) / static_cast<double>(record.Size());
  return std::clamp(ratio, 0.0, 1.0);
}

QString ProgressText(const TtransrecData& record) {
  return QStringLiteral("%1%").arg(static_cast<int>(std::trunc(ProgressRatio(record) * 100)));
}

QString TransferCellText(const TtransrecData& record, int column) {
  switch (column) {
    case kColName:
      // For example, [2/5] followed by the file name.
      return QStringLiteral("[%1/%2] %3").arg(record.FileNumber()).arg(record.FileCount()).arg(FileNamePart(record.CurrentPath()));
    case kColSize:
      return SizeText(record.Size());
    case kColDone:
      return SizeText(record.Transferred());
    case kColSpeed:
      return SpeedText(record.SpeedKBps());
    case kColRemaining:
      return DurationText(RemainingSeconds(record));
    default:
      return {};
  }
}

QString TransferHint(const TtransrecData& record) {
  std::string done, size;
  FormatFileSize(record.Transferred(), done);
  FormatFileSize(record.Size(), size);
  return QFile::decodeName(QByteArray::fromStdString(record.CurrentPath())) + QStringLiteral("\r\n") +
         QStringLiteral("[%1/%2] %3/%4 (%5/%6) (%7) 남은시간:%8")
             .arg(record.FileNumber())
             .arg(record.FileCount())
             .arg(Utf8(FormatThousands(record.Transferred())), Utf8(FormatThousands(record.Size())), Utf8(done),
                  Utf8(size), SpeedText(record.SpeedKBps()), DurationText(RemainingSeconds(record)));
}

}  // namespace mirvanel
