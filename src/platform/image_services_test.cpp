/*
 * Checks thumbnail_size() against a table of image sizes, all for a thumbnail side of 256; it
 * needs no codec and decodes nothing.
 */
#include <gtest/gtest.h>

#include "platform/image_codec.h"

namespace vyn {
namespace {

// The rows cover both orientations, rounding either way, the one-pixel minimum and the edge of the
// limit: 256 × 256 gives nullopt, while 257 × 257 is already scaled.
TEST(ThumbnailSizeTest, ScalesTheLongestSideToTheThumbnailsAndKeepsTheShape) {
  struct Case {
    uint32_t width;
    uint32_t height;
    std::optional<ThumbnailSize> scaled;
  };
  const Case cases[] = {
      {256, 256, std::nullopt},  // no larger: its own thumbnail
      {100, 40, std::nullopt},
      {640, 256, ThumbnailSize{256, 102}},  // 102.4 rounds down
      {256, 640, ThumbnailSize{102, 256}},
      {3840, 2160, ThumbnailSize{256, 144}},
      {1000, 3, ThumbnailSize{256, 1}},  // 0.768: never less than a pixel
      {20000, 1, ThumbnailSize{256, 1}},
      {257, 257, ThumbnailSize{256, 256}},
      {300, 150, ThumbnailSize{256, 128}},
      {1000, 501, ThumbnailSize{256, 128}},  // 128.256
      {1000, 502, ThumbnailSize{256, 129}},  // 128.512 rounds up
  };
  for (const Case& c : cases) {
    EXPECT_EQ(thumbnail_size(c.width, c.height, 256), c.scaled) << c.width << " × " << c.height;
  }
}

}  // namespace
}  // namespace vyn
