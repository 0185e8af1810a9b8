/*
 * Turns desktop start results into codes and messages modelled on ShellExecute's return values.
 */
#include "plugin/media/core/ShellExecuteErrorText.h"

namespace mirvanel::fennimo {

std::string ShellExecuteErrorText(int code) {
  switch (code) {
    case 0: return "시스템리소스 또는 메모리 부족";
    case 2: return "파일을 찾을 수 없습니다.";
    case 3: return "파일경로를 찾을 수 없습니다.";
    case 5: return "접근이 허용되지 않습니다.";
    case 11: return "잘못된 실행파일 입니다.";
    default: break;
  }
  if (code > 32) return {};
  // Other codes up to 32, including the 31 from ShellExecuteCode, get the general text with the
  // number in brackets.
  return "기타에러(" + std::to_string(code) + ")";
}

int ShellExecuteCode(OpenFailure failure) {
  switch (failure) {
    case OpenFailure::kNone: return kDesktopStarted;
    case OpenFailure::kNoFile: return 2;
    case OpenFailure::kNoAccess: return 5;
    case OpenFailure::kNoTool:
    case OpenFailure::kNoHandler: break;
  }
  return 31;
}

}  // namespace mirvanel::fennimo
