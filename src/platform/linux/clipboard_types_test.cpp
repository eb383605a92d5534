/*
 * Checks the choice of image type and the decoding of HTML with plain strings, so no clipboard or
 * display is needed.
 */
#include "platform/linux/clipboard_types.h"

#include <gtest/gtest.h>

#include <vector>

namespace vyn {
namespace {

TEST(ClipboardTypesTest, PicksTheBestImageTypeNeverSvg) {
  struct Case {
    std::vector<std::string> offered;
    std::optional<std::string> chosen;
  };
  const Case cases[] = {
      {{"TARGETS", "text/html", "image/png", "image/jpeg"}, "image/png"},
      {{"image/jpeg", "image/bmp"}, "image/bmp"},
      {{"IMAGE/PNG"}, "IMAGE/PNG"},
      {{"image/gif", "image/webp"}, "image/webp"},
      {{"image/svg+xml", "text/html"}, std::nullopt},
      {{"image/x-icon", "image/avif", "application/x-qt-image"}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(best_image_type(test.offered), test.chosen) << ::testing::PrintToString(test.offered);
  }
  EXPECT_TRUE(is_html_type("TEXT/HTML"));
  // A type with parameters after it is not taken for HTML, because the whole string has to match.
  EXPECT_FALSE(is_html_type("text/html;charset=utf-8x"));
}

TEST(ClipboardTypesTest, HtmlInUtf16BecomesUtf8) {
  // The explicit length is needed: the UTF-16 bytes contain NULs, at which a string built from the
  // bare literal would end.
  EXPECT_EQ(html_as_utf8(std::string("\xff\xfe<\0p\0>\0\xe9\0", 10)), "<p>\u00e9");
  EXPECT_EQ(html_as_utf8(std::string("\xfe\xff\0<\0b\0>", 8)), "<b>");
  EXPECT_EQ(html_as_utf8("<p>plain</p>"), "<p>plain</p>");
}

}  // namespace
}  // namespace vyn
