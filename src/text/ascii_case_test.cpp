/*
 * Pins down that the case helpers touch only ASCII letters, using characters that border the
 * letter ranges and multi-byte UTF-8 text.
 */
#include "text/ascii_case.h"

#include <gtest/gtest.h>

namespace vyn::text {
namespace {

TEST(AsciiCaseTest, OnlyAsciiLettersChangeCase) {
  EXPECT_EQ(to_ascii_lower("LocalHost:80 Key_Z @[`{"), "localhost:80 key_z @[`{");
  EXPECT_EQ(to_ascii_lower("\u00C9T\u00C9 \u0130"), "\u00C9t\u00C9 \u0130");  // UTF-8 bytes kept
  EXPECT_EQ(to_ascii_upper('v'), 'V');
  EXPECT_EQ(to_ascii_upper('@'), '@');
  EXPECT_EQ(to_ascii_lower('['), '[');

  struct Case {
    std::string_view a, b;
    bool equal;
  };
  // "a[" and "A{" must differ: '[' (0x5B) and '{' (0x7B) are 0x20 apart, just like a letter's two
  // cases, so a comparison that merely ignored that bit would match them.
  const Case cases[] = {
      {"CON", "con", true},
      {"Com1", "cOM1", true},
      {"", "", true},
      {"localhost", "LOCALHOST", true},
      {"lpt", "lpt1", false},
      {"a[", "A{", false},
      {"\u00E9", "\u00C9", false},  // not ASCII: no case here
  };
  for (const Case& c : cases) {
    EXPECT_EQ(equals_ignoring_ascii_case(c.a, c.b), c.equal) << c.a << " / " << c.b;
  }
}

}  // namespace
}  // namespace vyn::text
