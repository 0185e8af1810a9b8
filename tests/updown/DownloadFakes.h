// Stand-ins for the blog and the job around a download.
#pragma once

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/DownloadJob.h"

namespace mirvanel::test {

// Returns -1 when stat fails, for example when the path does not exist or is empty.
inline std::int64_t FileLength(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<std::int64_t>(st.st_size) : -1;
}

// Parts by address, with a script of bad tries per address.
class FakeSource : public DownloadChannel {
public:
  enum class Try { Ok, Status500, Truncated, NoLength };

  std::map<std::string, std::string> parts;
  // Each Get on an address pops the next scripted try. Once the script is empty, every try
  // succeeds.
  std::map<std::string, std::deque<Try>> script;
  std::int64_t headLength = -1;
  bool resolveOk = true;
  std::vector<std::string> gets, heads;
  std::function<void()> afterGet;
  std::map<std::string, std::vector<std::string>> posts;  // postid -> part addresses
  std::string postFault;

  std::string GetPartAddresses(const DownloadItem& file, std::vector<std::string>& list, bool& fromList) override {
    // A non-empty postFault is returned as the lookup's error text. Otherwise operator[] gives an
    // empty list for an unknown postid.
    if (!postFault.empty()) return postFault;
    list = posts[file.postid];
    fromList = true;
    return {};
  }

  Reply Get(const std::string& address, const Body& body) override {
    gets.push_back(address);
    Try t = Try::Ok;
    if (auto& s = script[address]; !s.empty()) {
      t = s.front();
      s.pop_front();
    }
    // at() throws for an address with no stored part, so tests must store every address they
    // expect to be fetched.
    std::string bytes = parts.at(address);
    Reply reply{true, 200, static_cast<std::int64_t>(bytes.size())};
    std::string deliver = bytes;
    if (t == Try::Status500) {
      reply.status = 500;
      deliver = "<html>server error</html>";
      reply.contentLength = static_cast<std::int64_t>(deliver.size());
    } else if (t == Try::Truncated) {
      deliver = bytes.substr(0, bytes.size() / 2);  // the server closed early
    } else if (t == Try::NoLength) {
      reply.contentLength = -1;
    }
    // The body goes out in 4096-byte blocks. A callback returning false marks the reply as not ok
    // and stops delivery.
    for (std::size_t at = 0; at < deliver.size(); at += 4096) {
      std::string block = deliver.substr(at, 4096);
      if (!body(reply, block.data(), block.size())) {
        reply.ok = false;
        break;
      }
    }
    // Runs after delivery. Tests use it to raise terminated between parts or files.
    if (afterGet) afterGet();
    return reply;
  }
  std::int64_t HeadLength(const std::string& address) override {
    heads.push_back(address);
    return headLength;
  }
  bool ResolveAttachmentUrl(std::string& address) override {
    if (!resolveOk) return false;
    // Resolution only adds a prefix, so tests that resolve must also store parts under the
    // prefixed address.
    address = "resolved:" + address;
    return true;
  }
};

class FakeHost : public DownloadHost {
public:
  explicit FakeHost(std::string target) : target_(std::move(target)) {}
  // Tests read and set retryWait, existNoAlert and existMethod on this value.
  PartDownloadSettings settings{3, 7, false, 0};
  int existAnswer = 0;
  bool yes = true;
  bool terminated = false;
  bool error = false;
  std::string errorText;
  std::vector<std::string> asked, questions, notices;
  std::vector<std::int64_t> lengthAtNotice;
  int waits = 0;
  std::int64_t bytesDone = 0;

  bool Terminated() override { return terminated; }
  bool Wait(int seconds) override {
    // Every wait must last the configured retryWait. Once terminated is set, the wait reports that
    // the job should stop.
    EXPECT_EQ(seconds, settings.retryWait);
    ++waits;
    return !terminated;
  }
  PartDownloadSettings Settings() override { return settings; }
  int AskExists(const std::string& path) override {
    asked.push_back(path);
    return existAnswer;
  }
  bool AskYesNo(const std::string& question) override {
    questions.push_back(question);
    return yes;
  }
  void SetError(bool e, const std::string& text) override {
    error = e;
    errorText = text;
  }
  void ClearErrorFlag() override { error = false; }
  // Records the error text and the target's length on disk at the moment of each notice. The
  // length is -1 when the target is missing.
  void Notice() override {
    notices.push_back(errorText);
    lengthAtNotice.push_back(FileLength(target_));
  }
  void Data(char*, std::size_t, std::int64_t position) override { bytesDone = position; }
  void Restart(std::int64_t position) override { bytesDone = position; }

  // The job's side.
  int total = 0, errors = 0;
  bool autoRemoveSetting = false, autoRemoved = false;
  std::vector<std::string> items;  // name at each BeginItem
  void SetTotal(int t) override { total = t; }
  void BeginItem(int, const std::string& name, std::int64_t) override {
    items.push_back(name);
    // Clearing the error state here makes each item's notice reflect only that item.
    error = false;
    errorText.clear();
  }
  void AddError() override { ++errors; }
  int ErrorCount() override { return errors; }
  void SetAutoRemove() override { autoRemoved = true; }
  bool AutoRemoveSetting() override { return autoRemoveSetting; }

private:
  std::string target_;
};

}  // namespace mirvanel::test
