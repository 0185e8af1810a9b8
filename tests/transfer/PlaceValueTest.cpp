#include <gtest/gtest.h>

#include "engine/Tintf_place.h"

namespace mirvanel {
namespace {

TEST(PlaceValue, SetValueAppendsThenReplaces) {
  Tintf_place place({}, {});
  std::string body = "<created>2026-12-12 10:00:00</created>";
  EXPECT_TRUE(place.SetValue(body, "lastupload", "5"));
  EXPECT_EQ(body, "<created>2026-12-12 10:00:00</created><lastupload>5</lastupload>");
  EXPECT_TRUE(place.SetValue(body, "lastupload", "7"));
  EXPECT_EQ(body, "<created>2026-12-12 10:00:00</created><lastupload>7</lastupload>");
  EXPECT_TRUE(place.SetValue(body, "lastupload", ""));
  EXPECT_EQ(body, "<created>2026-12-12 10:00:00</created><lastupload></lastupload>");
  EXPECT_EQ(Tintf_place::GetValue(body, "created"), "2026-12-12 10:00:00");
}

TEST(PlaceValue, SetValueKeepsTheBodyWhole) {
  struct Case {
    std::string body;
    std::string value;
    bool stored;
    std::string after;
  } cases[] = {
      // a value carrying its own marker would cut the body on the next read
      {"<notice>a</notice>", "x</notice><created>", false, "<notice>a</notice>"},
      {"<notice>a</notice>", "<notice>", false, "<notice>a</notice>"},
      {"", "x</notice>", false, ""},
      // opening marker without a closing one: nothing to replace safely
      {"<notice>a", "b", false, "<notice>a"},
      // a stray closing marker before the opening one is not the one that closes it
      {"</notice>keep<notice>old</notice>tail", "new", true, "</notice>keep<notice>new</notice>tail"},
      {"<created>c</created>", "a<b>c</b>", true, "<created>c</created><notice>a<b>c</b></notice>"},
  };
  for (const auto& c : cases) {
    Tintf_place place({}, {});
    std::string body = c.body;
    EXPECT_EQ(place.SetValue(body, "notice", c.value), c.stored) << c.body;
    EXPECT_EQ(body, c.after) << c.body;
    // A refusal says why, in words the caller can show.
    EXPECT_EQ(place.FaultString().empty(), c.stored) << c.body;
  }
  Tintf_place place({}, {});
  std::string body = "<notice>a";
  place.SetValue(body, "notice", "b");
  EXPECT_EQ(place.FaultString(), "저장소의 <notice> 값이 닫혀 있지 않아 고칠 수 없습니다.");
  body = "";
  place.SetValue(body, "notice", "x</notice>");
  EXPECT_EQ(place.FaultString(), "저장할 값에 <notice> 표시가 들어 있어 저장소에 쓸 수 없습니다.");
}

TEST(PlaceValue, GetValue) {
  struct Case {
    const char* body;
    const char* value;
  } cases[] = {
      {"<created>1</created><notice>공지 입니다</notice>", "공지 입니다"},
      {"<NOTICE>hi</Notice>", "hi"},
      {"<created>1</created>", ""},
      {"<notice>no end", ""},
      {"</notice><notice>b</notice>", "b"},
  };
  for (const auto& c : cases) EXPECT_EQ(Tintf_place::GetValue(c.body, "notice"), c.value) << c.body;
}

}  // namespace
}  // namespace mirvanel
