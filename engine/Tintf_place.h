// The account's storage post ("place"): one draft post titled with the marker
// "[::PLACE::]" whose body carries tagged values ("<created>...</created>",
// "<lastupload>...</lastupload>", "<notice>...</notice>"). The upload job,
// the login dialog and the storage place dialog each make their own object;
// an object is never shared between threads.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/Tintf_base.h"

namespace mirvanel {

class Ttistory;

inline constexpr const char* kPlaceMarker = "[::PLACE::]";
inline constexpr const char* kWrongPlaceText = "잘못된 저장소입니다.";

class Tintf_place : public Tintf_base {
public:
  // Where the account's storage post id is kept (the catalogue's login row).
  struct PlaceIdStore {
    std::function<std::string()> get;
    std::function<void(const std::string&)> set;
  };

  Tintf_place(TtransAccount account, PlaceIdStore ids);
  // The storage post id kept in the catalogue's row of the current account.
  static PlaceIdStore CatalogueIds(Ttistory& catalogue);

  std::string GetPlaceId() const;
  void SetPlaceId(const std::string& id);

  // A new draft storage post; its id. False with the fault texts set.
  bool CreatePlace(std::string& id);
  // Replaces the body of the storage post id; a post whose title does not
  // begin with the marker is refused and never edited.
  bool SavePlace(const std::string& id, const std::string& body);
  bool LoadPlace(const std::string& id, std::string& body);
  bool DeletePlace(const std::string& id);

  // "[::PLACE::] 미르바넬에서 사용하는 저장소 입니다."
  static std::string PlaceTitle();

  // The text between the first "<name>" and the first "</name>" after it
  // (ignoring case); empty when either is missing.
  static std::string GetValue(std::string_view body, std::string_view name);
  // Stores value under name: replaces what the first "<name>" encloses, or
  // appends the tag pair when the body has none. Refused (false, body
  // unchanged, the fault texts saying why) when the value holds "<name>" or
  // "</name>" itself, which would corrupt the body, and when the body has
  // "<name>" without a closing tag.
  bool SetValue(std::string& body, std::string_view name, std::string_view value);

private:
  // getPost of id, checked to be a storage post.
  bool ReadPlace(const std::string& id, std::string& title, std::string& body, std::string& publish);

  PlaceIdStore ids_;
};

}  // namespace mirvanel
