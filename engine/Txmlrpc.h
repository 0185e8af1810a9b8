// Writes the text of a blog XML-RPC call and reads the reply into a flat list
// of named values with a fault flag. No networking: the owner posts the
// request text and hands back the reply text (or a file holding it). One
// instance per owner, used from that owner's thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/TimeHelpers.h"

namespace mirvanel {

// Value types, shared by the writer and the reader. The reader never yields
// kBase64 (or anything above): such values stay empty.
enum XmlRpcType : uint8_t {
  kXmlString = 0,
  kXmlI4 = 1,
  kXmlInt = 2,
  kXmlDateTime = 3,
  kXmlBoolean = 4,
  kXmlBase64 = 5,
};

// One reply value: name (empty in parameter mode), value as UTF-8 text, type.
struct Txmlrecv {
  std::string name;
  std::string value;
  uint8_t type = kXmlString;
};

// The text shown when no XML-RPC answer (and so no fault) came back.
inline constexpr const char* kNoReplyText = "결과값이 없습니다. 또는 네트워크 에러";

// The application key sent with the blogger.* calls.
inline constexpr const char* kBloggerAppKey = "yaj:drrqwatnaqok:xifzg:qam:rqayti:hrfrywfktd";

class Txmlrpc {
public:
  // Reply modes of ParseResponse.
  static constexpr int kStructMode = 0;  // values are struct members found by name
  static constexpr int kParamMode = 1;   // each top-level parameter is one nameless item

  using Group = std::vector<Txmlrecv>;

  // Asked before every step of reading a reply; setting stop ends the reading
  // at once, keeping what was read and the fault flag as it stands.
  std::function<void(Txmlrpc& sender, bool& stop)> OnProgress;

  // Building a request: BeginRequest, then in parameter order AddParam and
  // struct blocks (members closed by EndStruct or EndArrayStruct), then
  // EndRequest. Members are buffered, so a struct lands where it is closed.
  void BeginRequest(std::string_view method);
  void AddParam(std::string_view value, int type);
  void AddMember(std::string_view name, std::string_view value, int type);
  // A member whose value is an array of exactly one value.
  void AddArrayMember(std::string_view name, std::string_view value, int type);
  void EndStruct();
  // The buffered members as a struct inside an array of one element.
  void EndArrayStruct();
  void EndRequest();
  const std::string& Request() const { return request_; }

  // Reads a reply; with a file name the reply is read from that file and the
  // text is ignored. Anything that is not a complete XML-RPC reply (empty, an
  // HTML page, a cut-off transfer) leaves the fault flag set.
  void ParseResponse(std::string_view reply, int mode, const std::string& fileName = {});
  bool Fault() const { return fault_; }
  const std::vector<Group>& Groups() const { return groups_; }
  // The kind of the reply's first parameter, lower-cased: the tag inside its
  // <value> ("array", "struct", "boolean", ...), "string" for a value without
  // one, "" when the reply has no parameter. Callers that expect a list check
  // it: an answer of another shape is not an empty list.
  const std::string& FirstParamType() const { return firstParamType_; }
  // The first value of that name (ignoring case), only when the reply has
  // exactly one group; empty otherwise.
  std::string GetValue(std::string_view name) const;
  // "(code) text" of a fault reply, or kNoReplyText when neither is present.
  std::string FaultText() const;
  void ClearResult();

private:
  static std::string TypedValue(std::string_view value, int type);

  std::string members_;
  std::vector<Group> groups_;
  bool fault_ = true;
  std::string firstParamType_;
  std::string request_;
};

// The dates a blog answers run this many days (nine hours) ahead of the
// program's clock: the blog reads what it is sent as UTC and answers in its
// own zone, Korean time.
inline constexpr double kBlogClockAhead = 0.375;

// "yyyymmddThh:nn:ssZ" from the local clock; the "Z" is written all the same.
std::string DateTimeToIso8601(DateTime value);
// Reads "yyyymmddThh:mm:ss" and "yyyy-mm-ddThh:mm:ss" (a blank may replace the
// "T"; fractions, a "Z" and a "+hh:mm"/"-hh:mm" offset are dropped, never
// applied). Any other text gives the current local time.
DateTime Iso8601ToDateTime(std::string_view text);
// Replaces, ignoring case and in this order, &nbsp; &amp; &lt; &gt; &quot;.
std::string XmlDecodeEntities(std::string_view text);

}  // namespace mirvanel
