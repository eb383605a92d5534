#include "common/base64.h"

#include <gtest/gtest.h>

namespace vyn {
namespace {

TEST(Base64Test, DecodesTheStandardFormPaddedOrNot) {
  struct Case {
    std::string_view text;
    std::optional<std::string> bytes;
  };
  const Case cases[] = {
      {"", ""},
      {"Zg==", "f"},
      {"Zg", "f"},
      {"Zm8=", "fo"},
      {"Zm9v", "foo"},
      {"Zm9vYmFy", "foobar"},
      {"iVBORw0KGgo=", std::string("\x89PNG\r\n\x1a\n", 8)},
      {"+/+/", std::string("\xfb\xff\xbf", 3)},
      {"Zm9v\n", std::nullopt},  // white space
      {"Zm-v", std::nullopt},    // the URL alphabet
      {"Z", std::nullopt},       // six bits alone
      {"Zh==", std::nullopt},    // bits past the last byte
      {"Zg=", std::nullopt},     // padding that does not fill the group
      {"=Zg=", std::nullopt},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(decode_base64(test.text), test.bytes) << test.text;
  }
}

}  // namespace
}  // namespace vyn
