#include "text/unicode_text.h"

#include <gtest/gtest.h>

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

TEST(UnicodeTextTest, ValidUtf8IsRecognised) {
  const std::pair<std::string, bool> cases[] = {
      {"", true},
      {"plain ASCII text that is longer than eight bytes", true},
      {"a\u00e9\u20ac\U0001F600 and more after it", true},
      {"\xC3", false},              // cut short
      {"abcdefgh\xE2\x82", false},  // cut short after a block of ASCII
      {"\xC0\xAF", false},          // overlong "/"
      {"\xE0\x80\xAF", false},      // overlong "/"
      {"\xED\xA0\x80", false},      // a surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
      {"\x80", false},              // a lone continuation byte
      {"abc\xFF"
       "def",
       false},
      {std::string("nul\0inside", 10), true},
      // Bytes that never start a character, alone and at the end.
      {"\xFF", false},
      {"\xC1\x81", false},
      {"\xF5\x80\x80\x80", false},
      {"STRASSE Plan \u6771\u4eac \n i\xFF", false},
  };
  for (const auto& [input, valid] : cases) EXPECT_EQ(is_valid_utf8(input), valid) << input;
}

TEST(UnicodeTextTest, IllFormedUtf8IsReplaced) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain", "plain"},
      {"aé€😀", "aé€😀"},
      {"a\xFF"
       "b",
       "a\uFFFDb"},                              // a byte that never starts a character
      {"\xC3", "\uFFFD"},                        // a character cut short at the end
      {"\xED\xA0\x80x", "\uFFFD\uFFFD\uFFFDx"},  // an encoded surrogate
      {"\xC0\xAF", "\uFFFD\uFFFD"},              // overlong form of '/'
  };
  for (const auto& [input, expected] : cases) {
    EXPECT_EQ(to_valid_utf8(input), expected) << ::testing::PrintToString(input);
  }
}

}  // namespace
}  // namespace vyn::text
