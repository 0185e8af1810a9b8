// Tagged values inside one text: how the split size lives in login.value2.
#include <gtest/gtest.h>

#include "engine/TagValue.h"

using namespace mirvanel;

TEST(TagValue, Get) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"", "d"},
      {"<n>10</n>", "10"},
      {"x<N>10</N>y", "10"},      // markers found ignoring case
      {"<n>10</N>", "10"},
      {"<n></n>", "d"},           // empty gives the default
      {"<n>10", "d"},             // no closing marker
      {"</n>5<n>7</n>", "7"},     // closing marker looked for after the opening one
      {"<n>1</n><n>2</n>", "1"},  // the first one counts
      {"<nn>3</nn>", "d"},
  };
  for (const Case& c : cases) EXPECT_EQ(GetTagValue(c.text, "n", "d"), c.expected) << c.text;
}

TEST(TagValue, Set) {
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"", "<n>9</n>"},
      {"keep", "keep<n>9</n>"},
      {"a<n>10</n>b", "a<n>9</n>b"},
      {"a<n></n>b", "a<n>9</n>b"},
      {"a<n>10", "a<n>10"},                // opening without closing: unchanged
      {"<N>10</N>", "<N>10</N><n>9</n>"},  // the opening marker is matched exactly
      {"</n>x<n>10</n>", "</n>x<n>9</n>"}, // no copy of the text before the opening marker
      {"<n>1</n><n>2</n>", "<n>9</n><n>2</n>"},
  };
  for (const Case& c : cases) EXPECT_EQ(SetTagValue(c.text, "n", "9"), c.expected) << c.text;
}
