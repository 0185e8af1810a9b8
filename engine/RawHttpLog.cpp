/*
 * Builds the text of one call's raw HTTP log: labelled lines taken from the info record, then its
 * header lines, then the first bytes of the reply.
 */
#include "engine/RawHttpLog.h"

#include "common/RecordText.h"

namespace mirvanel {

namespace {

// Returns the text between the first "<methodName>" and the next "</methodName>". It is empty when
// either tag is missing, so a request that is not XML-RPC still gets a methodName line.
std::string MethodName(const std::string& request) {
  const std::size_t a = request.find("<methodName>");
  if (a == std::string::npos) return {};
  // 12 is the length of "<methodName>", so from points just past the opening tag.
  const std::size_t from = a + 12;
  const std::size_t b = request.find("</methodName>", from);
  return b == std::string::npos ? std::string() : request.substr(from, b - from);
}

}  // namespace

std::string BuildRawHttpLog(const RawHttpLogInfo& info) {
  std::string log;
  log += "methodName:" + MethodName(info.request) + "\r\n";
  log += "time:" + std::to_string(info.elapsedMs) + " ms\r\n";
  log += "ResultCode:" + std::to_string(info.status) + ", ResultString:" + info.statusText + "\r\n";
  log += "LastError:" + std::to_string(info.lastError) + ", LastErrorDesc:" + info.lastErrorText + "\r\n";
  log += "DocumentSize:" + std::to_string(info.documentSize) + "\r\n";
  for (const auto& line : info.headers) log += line + "\r\n";
  // Utf8CutLength bounds the count by kRawLogReplyMax. A shorter reply is appended whole.
  log.append(info.reply, 0, Utf8CutLength(info.reply, kRawLogReplyMax));
  return log;
}

}  // namespace mirvanel
