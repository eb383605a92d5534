#include "text/unicode_text.h"

#include <gtest/gtest.h>

#include <regex>

namespace vyn::text {
namespace {

TEST(UnicodeTextTest, TrimRemovesWhiteSpaceOfEveryKind) {
  const std::pair<std::string, std::string> cases[] = {
      {"  hello  ", "hello"},
      {"\t\n hi \r\n", "hi"},
      {"\u00A0\u2003note\u3000", "note"},        // no-break, em and ideographic spaces
      {"\u200Bzero\u200B", "\u200Bzero\u200B"},  // zero-width space is not White_Space
      {"   ", ""},
      {"", ""},
      {"a b", "a b"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(trim(input), expected) << input;
}

TEST(UnicodeTextTest, LowerCaseIsTheFullMapping) {
  EXPECT_EQ(to_lower("HeLLo"), "hello");
  EXPECT_EQ(to_lower("\u0130"), "i\u0307");  // capital dotted I grows to two code points
  EXPECT_EQ(to_lower("ΣΑΣ"), "σας");         // final sigma
  EXPECT_EQ(to_lower("ÄÖÜ"), "äöü");
}

TEST(UnicodeTextTest, CharacterBoundariesAndCounts) {
  const std::string text = "aé€😀";  // 1 + 2 + 3 + 4 bytes
  EXPECT_EQ(code_point_count(text), 4u);
  EXPECT_EQ(floor_char_boundary(text, 2), 1u);
  EXPECT_EQ(ceil_char_boundary(text, 2), 3u);
  EXPECT_EQ(floor_char_boundary(text, 5), 3u);
  EXPECT_EQ(ceil_char_boundary(text, 7), 10u);
  EXPECT_EQ(floor_char_boundary(text, 99), 10u);
}

TEST(UnicodeTextTest, UuidsAreVersion4) {
  const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  const std::string first = new_uuid();
  EXPECT_TRUE(std::regex_match(first, form)) << first;
  EXPECT_NE(first, new_uuid());
}

}  // namespace
}  // namespace vyn::text
