/*
 * Fetches an update list over HTTPS and carries out each line for one program folder. checkUpdate
 * passes every line through runLine and runFileLine, which compare the installed and listed
 * versions, download through the injected services, and then run, replace or leave the file
 * pending according to its action code. Two flags shared across lines record that a pending file
 * wants a restart or that a finishing program was started; after the loop they decide
 * checkUpdate's result. findUpdate only reports pending files left by an earlier check.
 */
#include "updater/UpdateChecker.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "platform/Folders.h"
#include "platform/ModuleVersion.h"
#include "platform/TextCodec.h"
#include "updater/DownloadFile.h"
#include "updater/PendingFiles.h"
#include "updater/UpdateTarget.h"
#include "updater/UpdateVersion.h"

namespace mirvanel::updater {
namespace {

// Caption for every notice and question; the first text goes with findUpdate's notice, the second
// with checkUpdate's restart question.
constexpr const char* kCaption = "알림";
constexpr const char* kPendingNotice =
    "프로그램에 필요한 업데이트를 하였습니다.\n마지막 작업을 위해 프로그램을 종료한 후 다시 시작합니다.";
constexpr const char* kRestartQuestion =
    "프로그램에 필요한 업데이트를 하였습니다.\n마지막 작업을 위해 지금 프로그램을 종료하고 다시 시작하시겠습니까?";

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool HasScheme(const std::string& url, const char* scheme) { return Lower(url.substr(0, std::strlen(scheme))) == scheme; }
bool IsHttps(const std::string& url) { return HasScheme(url, "https://"); }
bool IsHttp(const std::string& url) { return HasScheme(url, "http://"); }

// Exactly 64 hex digits in either case; download lower-cases field 7 before comparing.
bool IsSha256Text(const std::string& text) {
  if (text.size() != 64) return false;
  for (char c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

std::string Parent(const std::string& path) { return path.substr(0, path.find_last_of('/')); }

// A folder we cannot create a file in cannot take an update.
bool CanWriteIn(const std::string& folder) {
  // mkstemp replaces the six X's with a unique name; the probe file is removed at once.
  std::string probe = folder + "/.gestrel-probe-XXXXXX";
  int fd = mkstemp(probe.data());
  if (fd < 0) return false;
  close(fd);
  unlink(probe.c_str());
  return true;
}

// Codes grouped by what follows a download: SavesPending codes save beside the target for the
// launcher, IsRun codes get execute bits, AsksFirst codes need a yes before downloading.
bool SavesPending(int code) { return code == 0 || code == 90 || code == 91 || code == 92; }
bool IsRun(int code) { return code == 1 || code == 2 || code == 5 || code == 97 || code == 98; }
bool AsksFirst(int code) { return code == 90 || code == 91 || code == 97 || code == 98; }

}  // namespace

UpdateChecker::UpdateChecker(std::string programFolder, UpdateServices services, const UpdateOwner* owner)
    : folder_(std::move(programFolder)), services_(std::move(services)), owner_(owner) {}

int32_t UpdateChecker::findUpdate() {
  if (!FindUpdateFiles(folder_)) return 0;
  NotifyOwner(owner_, kCaption, kPendingNotice);
  return 1;
}

int32_t UpdateChecker::checkUpdate(const std::string& listAddress) {
  // Both flags describe this check only; resetting them keeps an earlier call's result out of this
  // one.
  restartWanted_ = finisherStarted_ = false;
  if (!IsHttps(listAddress)) {
    log(0, "the update list is fetched over https only: " + listAddress);
    return 0;
  }
  // An installation the user cannot write to is updated by its package manager.
  if (!CanWriteIn(folder_)) return 0;
  UpdateReply list = services_.get(listAddress);
  // An incomplete body or any status but 200 means no work, and nothing is logged.
  if (!list.complete || list.status != 200) return 0;

  std::string text = FromExchangeText(list.body);
  // Counts every line, comments and blank lines included, so logged numbers match the list text.
  int number = 0;
  for (const auto& line : SplitListLines(text)) {
    ++number;
    // A closing program gets no more downloads or questions.
    if (OwnerStopped(owner_)) return finisherStarted_ ? 1 : 0;
    Next next = Next::Line;
    // An exception is logged against its line, and only that line is skipped.
    try {
      next = runLine(line, number);
    } catch (const std::exception& e) {
      log(number, std::string("skipped: ") + e.what());
    }
    // A finishing program already started still needs us closed; pending
    // files wait for the next start.
    if (next == Next::Stop) return finisherStarted_ ? 1 : 0;
  }
  // A started finishing program outranks the restart question, so 1 is returned without asking.
  if (finisherStarted_) return 1;
  if (restartWanted_ && !OwnerStopped(owner_)) return AskOwner(owner_, kCaption, kRestartQuestion) ? 2 : 0;
  return 0;
}

UpdateChecker::Next UpdateChecker::runLine(const std::string& text, int number) {
  UpdateLine line = ParseUpdateLine(text);
  // Comment and Skip lines do nothing; a registry line writes its value and the list goes on even
  // if the write fails.
  switch (line.kind) {
    case UpdateLine::Kind::Comment:
    case UpdateLine::Kind::Skip:
      return Next::Line;
    case UpdateLine::Kind::Registry:
      if (!services_.writeRegString(line.regPath, line.regValue)) log(number, "cannot write " + line.regPath);
      return Next::Line;
    case UpdateLine::Kind::File:
      break;
  }
  return runFileLine(line, number);
}

UpdateChecker::Next UpdateChecker::runFileLine(const UpdateLine& line, int number) {
  if (line.code == 3) {
    log(number, "skipped: registering a server library has no meaning here");
    return Next::Line;
  }
  UpdateTarget target = ResolveUpdateTarget(line.folder, line.name, folder_);
  if (!target.ok) {
    log(number, "skipped: " + target.reason);
    return Next::Line;
  }

  // The installed version comes from the registry key when field 3 names one, otherwise from the
  // target file; a failed registry read counts as empty.
  std::string installed;
  if (!line.versionKey.empty()) {
    if (!services_.readRegString(line.versionKey, installed)) installed.clear();
  } else {
    installed = GetFileVersion(target.path);
  }
  if (!IsNewerVersion(installed, line.version)) return Next::Line;

  // Code 99 downloads nothing: it asks, records the listed version whatever the answer, opens the
  // address only on yes, and stops the whole list.
  if (line.code == 99) {
    if (!line.hasMessage) {
      log(number, "skipped: no question text");
      return Next::Line;
    }
    if (!IsHttps(line.address) && !IsHttp(line.address)) {
      log(number, "skipped: only web addresses are opened");
      return Next::Line;
    }
    bool yes = ask(line);
    recordVersion(line);
    if (yes) services_.openAddress(line.address);
    return Next::Stop;
  }

  if (!line.hash.empty() && !IsSha256Text(line.hash)) {
    log(number, "skipped: field 7 is not a SHA-256 in hexadecimal");
    return Next::Line;
  }
  // Plain http is accepted only with a hash to check the body: https ok, http with a hash ok, http
  // without one skipped, any other scheme skipped.
  if (!IsHttps(line.address) && !(IsHttp(line.address) && !line.hash.empty())) {
    log(number, "skipped: a file is fetched over https, or over http only with its SHA-256");
    return Next::Line;
  }

  // Codes 0, 90, 91 and 92 save to "name.update" for the launcher, code 4 to "name.new" for a
  // rename afterwards, all others straight over the target.
  std::string savePath = target.path;
  if (SavesPending(line.code)) savePath += std::string(kPendingSuffix);
  if (line.code == 4) savePath += std::string(kReplacementSuffix);
  // An existing pending or replacement file is left alone and the line is skipped without
  // downloading.
  if (savePath != target.path && Exists(savePath)) return Next::Line;

  if (AsksFirst(line.code)) {
    if (!line.hasMessage) {
      log(number, "skipped: no question text");
      return Next::Line;
    }
    // A no still records the listed version.
    if (!ask(line)) {
      recordVersion(line);
      return Next::Line;
    }
  }

  // inPlace is true only when saving straight over the target, so only then are its permission
  // bits kept.
  if (!download(line, savePath, savePath == target.path, IsRun(line.code), number)) return Next::Line;

  switch (line.code) {
    case 1:
      recordVersion(line);
      services_.run({target.path});
      break;
    case 2:
      recordVersion(line);
      // Code 2 waits for the downloaded program to finish and then deletes it.
      services_.runAndWait({target.path});
      unlink(target.path.c_str());
      break;
    case 4: {
      // Renaming over a file in use is safe here: the running copy keeps the old one.
      std::string error;
      if (!MoveIntoPlace(savePath, target.path, error)) {
        log(number, "cannot replace " + target.path + ": " + error);
        // The ".new" file is removed on failure, so the existence check above does not block the
        // next attempt.
        unlink(savePath.c_str());
        return Next::Line;
      }
      recordVersion(line);
      break;
    }
    // The version is recorded before asking, so it is recorded whether or not the program starts.
    case 5:
      recordVersion(line);
      if (!line.hasMessage) {
        log(number, "not started: no question text");
        break;
      }
      if (ask(line)) services_.run({target.path});
      break;
    case 90:
    case 91:
    case 92:
      recordVersion(line);
      // The restart itself is left to checkUpdate's question after the loop.
      restartWanted_ = true;
      break;
    case 97:
    case 98:
      recordVersion(line);
      services_.run({target.path});
      // Makes checkUpdate return 1 at its end or at any stop.
      finisherStarted_ = true;
      break;
    default:
      recordVersion(line);
      break;
  }
  return Next::Line;
}

bool UpdateChecker::download(const UpdateLine& line, const std::string& savePath, bool inPlace, bool executable,
                             int number) {
  // The old file stays as it was until the new one is complete.
  DownloadFile file(folder_, savePath.substr(savePath.find_last_of('/') + 1), downloadLimit_);
  std::string error;
  if (!file.Open(error)) {
    log(number, "cannot save " + savePath + ": " + error);
    return false;
  }
  UpdateReply reply = services_.fetch(line.address, file.Stream());
  // The size limit is checked before the status, so an oversized body is reported as such even if
  // the transfer also failed.
  if (file.OverLimit()) {
    log(number, "download stopped: larger than " + std::to_string(downloadLimit_) + " bytes");
    return false;
  }
  if (reply.status != 200 || !reply.complete) {
    log(number, "download failed (status " + std::to_string(reply.status) + (reply.complete ? ")" : ", incomplete)"));
    return false;
  }
  // Field 7 may use upper-case hex because it is lower-cased here.
  if (!line.hash.empty() && file.Sha256() != Lower(line.hash)) {
    log(number, "download does not match its SHA-256");
    return false;
  }
  // Folders are made only for a file that is there to be saved.
  if (!ForceFolders(Parent(savePath))) {
    log(number, "cannot create the folder of " + savePath);
    return false;
  }
  // A file saved in the target's place keeps the target's permission bits;
  // pending files take them when the launcher puts them in place.
  mode_t mode = 0644;
  struct stat st;
  if (inPlace && lstat(savePath.c_str(), &st) == 0 && S_ISREG(st.st_mode))
    mode = st.st_mode & 0777;
  if (executable) mode |= 0111;
  if (!file.MoveTo(savePath, mode, error)) {
    log(number, "cannot save " + savePath + ": " + error);
    return false;
  }
  return true;
}

bool UpdateChecker::ask(const UpdateLine& line) { return AskOwner(owner_, kCaption, line.message.c_str()); }

void UpdateChecker::recordVersion(const UpdateLine& line) {
  if (!line.versionKey.empty()) services_.writeRegString(line.versionKey, line.version);
}

void UpdateChecker::log(int number, const std::string& text) {
  // Line numbers start at 1; 0 marks a message about the whole list, which gets no prefix.
  if (services_.log) services_.log(number > 0 ? "line " + std::to_string(number) + ": " + text : text);
}

}  // namespace mirvanel::updater
