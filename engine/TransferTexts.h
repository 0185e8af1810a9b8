// Texts the upload and download jobs show the user, and the number form they
// use ("#,###0": digits grouped by three with commas).
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace mirvanel {

// 1234567 -> "1,234,567"; negative numbers keep their sign.
std::string FormatThousands(std::int64_t value);

// "<lead> %s 부터 %d초후 다시 시도합니다.(%d)" with the part start grouped by
// thousands; lead is "전송에러가 난" for transfers.
std::string RetryText(const char* lead, std::int64_t partStart, int waitSeconds, int tryNumber);
// "%d번 시도하였으나 실패하였습니다."
std::string GaveUpText(int tries);

inline constexpr const char* kTransferErrorLead = "전송에러가 난";
inline constexpr const char* kJobFailedText = "작업 중에 예기치 않은 오류가 발생하여 작업을 마치지 못했습니다.";
inline constexpr const char* kOutOfMemoryText = "메모리가 부족하여 작업을 마치지 못했습니다.";
inline constexpr const char* kCatalogueFailedText = "파일 목록을 고치지 못했습니다.";

// The user's text for an exception that ended a job: the program's own
// wording, with a database's own message in parentheses where there is one.
std::string JobErrorText(const std::exception* e);
inline constexpr const char* kBadAddressLead = "잘못된 파일주소 입니다. 에러가 난";

}  // namespace mirvanel
