/*
 * Reads and writes the account's storage post through the blog API, and edits the tagged values in
 * its body text. Creating a place posts a draft with the marker title and a created stamp. Loading
 * and saving both go through ReadPlace, which refuses any post whose trimmed title does not start
 * with the marker, so a save only edits a checked post and sends back its title and publish state.
 * GetValue and SetValue work on the body string alone and send no request.
 */
#include "engine/Tintf_place.h"

#include <algorithm>
#include <cctype>

#include "common/TextHelpers.h"
#include "common/LocalDateText.h"
#include "engine/Tblogapi.h"
#include "engine/Ttistory.h"

namespace mirvanel {

namespace {


// Builds a tag from lead and name; lead "</" with name "notice" gives "</notice>".
std::string Marker(std::string_view lead, std::string_view name) {
  std::string m;
  m.reserve(lead.size() + name.size() + 1);
  m.append(lead).append(name).push_back('>');
  return m;
}
std::string Open(std::string_view name) { return Marker("<", name); }
std::string Close(std::string_view name) { return Marker("</", name); }

}  // namespace

Tintf_place::Tintf_place(TtransAccount account, PlaceIdStore ids)
    : Tintf_base(std::move(account)), ids_(std::move(ids)) {}

Tintf_place::PlaceIdStore Tintf_place::CatalogueIds(Ttistory& catalogue) {
  // The lambdas capture the catalogue by reference, so it must outlive the returned store and any
  // Tintf_place holding it.
  return {[&catalogue] { return catalogue.GetPlaceId(); },
          [&catalogue](const std::string& id) { catalogue.SetPlaceId(id); }};
}

std::string Tintf_place::GetPlaceId() const { return ids_.get ? ids_.get() : std::string(); }
void Tintf_place::SetPlaceId(const std::string& id) {
  if (ids_.set) ids_.set(id);
}

std::string Tintf_place::PlaceTitle() { return std::string(kPlaceMarker) + " 미르바넬에서 사용하는 저장소 입니다."; }

bool Tintf_place::CreatePlace(std::string& id) {
  id.clear();
  const TDateTime now = LocalNow();
  codec_.BeginRequest("metaWeblog.newPost");
  codec_.AddParam(account_.blogid, 0);
  codec_.AddParam(account_.userid, 0);
  codec_.AddParam(account_.password, 0);
  codec_.AddMember("dateCreated", DateTimeToIso8601(now), 3);
  codec_.AddMember("description", "<created>" + FormatLocalDateTime(now) + "</created>", 0);
  codec_.AddMember("title", PlaceTitle(), 0);
  codec_.EndStruct();
  codec_.AddParam("0", 4);
  codec_.EndRequest();
  if (!Call(codec_.Request(), 1)) return false;
  // The reply is read in mode 1 and the new id is the value under the empty name; an empty id
  // counts as a failure even though no fault came back.
  id = codec_.GetValue("");
  if (id.empty()) {
    SetFault("", kNoPostIdText);
    return false;
  }
  return true;
}

// Reads the post and checks it is a storage post: title, body and publish.
bool Tintf_place::ReadPlace(const std::string& id, std::string& title, std::string& body, std::string& publish) {
  codec_.BeginRequest("metaWeblog.getPost");
  codec_.AddParam(id, 0);
  codec_.AddParam(account_.userid, 0);
  codec_.AddParam(account_.password, 0);
  codec_.EndRequest();
  if (!Call(codec_.Request(), 0)) return false;
  title = Trim(codec_.GetValue("title"));
  // rfind from position 0 is a prefix test: "[::PLACE::] x" passes, while "x [::PLACE::]" is
  // refused.
  if (title.rfind(kPlaceMarker, 0) != 0) {
    SetFault("", kWrongPlaceText);
    return false;
  }
  body = codec_.GetValue("description");
  publish = codec_.GetValue("publish");
  return true;
}

bool Tintf_place::LoadPlace(const std::string& id, std::string& body) {
  std::string title, publish;
  body.clear();
  return ReadPlace(id, title, body, publish);
}

bool Tintf_place::SavePlace(const std::string& id, const std::string& newBody) {
  std::string title, body, publish;
  if (!ReadPlace(id, title, body, publish)) return false;
  codec_.BeginRequest("metaWeblog.editPost");
  codec_.AddParam(id, 0);
  codec_.AddParam(account_.userid, 0);
  codec_.AddParam(account_.password, 0);
  codec_.AddMember("description", newBody, 0);
  codec_.AddMember("title", title, 0);
  codec_.EndStruct();
  // The publish value read back is sent as "1" when it is "1" or "true" in any case, and "0"
  // otherwise, so the edit passes on the state the post had.
  codec_.AddParam(publish == "1" || EqualsNoCase(publish, "true") ? "1" : "0", kXmlBoolean);
  codec_.EndRequest();
  return Call(codec_.Request(), 0);
}

bool Tintf_place::DeletePlace(const std::string& id) {
  codec_.BeginRequest("blogger.deletePost");
  codec_.AddParam(kBloggerAppKey, 0);
  codec_.AddParam(id, 0);
  codec_.AddParam(account_.userid, 0);
  codec_.AddParam(account_.password, 0);
  codec_.AddParam("1", 4);
  codec_.EndRequest();
  return Call(codec_.Request(), 0);
}

std::string Tintf_place::GetValue(std::string_view body, std::string_view name) {
  const std::string open = Open(name);
  const std::size_t a = FindNoCase(body, open);
  // Both tags are matched ignoring case: with name "notice", the body "<Notice>a</NOTICE>" gives
  // "a".
  if (a == std::string_view::npos) return {};
  const std::size_t from = a + open.size();
  const std::size_t b = FindNoCase(body, Close(name), from);
  if (b == std::string_view::npos) return {};
  return std::string(body.substr(from, b - from));
}

bool Tintf_place::SetValue(std::string& body, std::string_view name, std::string_view value) {
  const std::string open = Open(name);
  const std::string close = Close(name);
  // Clears the texts of an earlier failure, so a true result leaves none behind.
  SetFault("", "");
  if (value.find(open) != std::string_view::npos || value.find(close) != std::string_view::npos) {
    SetFault("", "저장할 값에 " + open + " 표시가 들어 있어 저장소에 쓸 수 없습니다.");
    return false;
  }
  // Unlike GetValue, this search keeps case, so a body holding only "<Notice>" with name "notice"
  // gets a new "<notice>" pair appended.
  const std::size_t a = body.find(open);
  if (a == std::string::npos) {
    body += open;
    body.append(value);
    body += close;
    return true;
  }
  const std::size_t from = a + open.size();
  // The closing tag that belongs to this opening one: a stray "</name>"
  // before it must not make the value swallow the body between them.
  const std::size_t b = body.find(close, from);
  if (b == std::string::npos) {
    SetFault("", "저장소의 " + open + " 값이 닫혀 있지 않아 고칠 수 없습니다.");
    return false;
  }
  // With body "<a>1</a>", name "a" and value "22", from is 3 and b is 4, so one character is
  // replaced, giving "<a>22</a>".
  body.replace(from, b - from, value);
  return true;
}

}  // namespace mirvanel
