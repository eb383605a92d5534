// The history's two limits as a capture applies them: items in all, and the
// bytes of the image files, oldest images first, with their files.
#include <gtest/gtest.h>

#include <sstream>

#include "common/sha256.h"
#include "platform/headless/headless_platform.h"
#include "services/clipboard_service/clipboard_service.h"
#include "support/test_support.h"

namespace vyn {
namespace {

using vyn::testing::solid_png;
using vyn::testing::TempDir;

class ClipboardImageLimitsTest : public ::testing::Test {
 protected:
  ClipboardService open(ClipboardLimits limits) {
    return *ClipboardService::open(folder / "clipboard.json", os, clock, errors, FileSystem::real(),
                                   limits);
  }

  // A picture with its thumbnail, as the codec makes them.
  static ConvertedImage picture(uint32_t colour) {
    auto converted = testing::system_image_codec().convert(solid_png(300, 300, colour),
                                                           ImageFormat::Png, 1'000'000, 256);
    EXPECT_TRUE(converted);
    return *converted;
  }

  static std::optional<ClipboardItem> capture(ClipboardService& service,
                                              const ConvertedImage& image) {
    return service.capture_image(image, sha256_hex(image.png), "");
  }

  size_t files_in_images_folder() {
    size_t count = 0;
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(folder / "clipboard-images", error)) {
      (void)entry;
      ++count;
    }
    return count;
  }

  std::vector<Json> removals() {
    std::vector<Json> removed;
    for (const auto& event : os.events()) {
      if (event.name == "clipboard:removed") removed.push_back(event.payload);
    }
    return removed;
  }

  TempDir folder;
  ManualClock clock;
  HeadlessPlatform os{clock};
  std::ostringstream errors;
};

TEST_F(ClipboardImageLimitsTest, TheOldestImagesGoFirstWhenTheirFilesGrowTooLarge) {
  const ConvertedImage first = picture(0x000001);
  const uint64_t each = first.png.size() + first.thumbnail_png.size();
  // Room for two pictures and a half.
  ClipboardService service = open({.max_items = 500, .max_image_bytes = each * 5 / 2});
  const std::string oldest = capture(service, first)->id;
  ASSERT_TRUE(service.capture(std::string("a text between")));
  const std::string second = capture(service, picture(0x000002))->id;
  os.clear_events();
  ASSERT_TRUE(capture(service, picture(0x000003)));

  std::vector<std::string> ids;
  for (const ClipboardItem& item : service.items()) ids.push_back(item.id);
  EXPECT_EQ(ids.size(), 3u);
  EXPECT_EQ(ids[1], second);
  EXPECT_EQ(service.items()[2].content, "a text between");  // texts are not counted
  EXPECT_EQ(service.usage().images, 2u);
  EXPECT_EQ(files_in_images_folder(), 4u);
  EXPECT_EQ(removals(), std::vector<Json>{(Json{{"ids", {oldest}}})});
}

TEST_F(ClipboardImageLimitsTest, TheItemLimitDropsTheOldestItemAndItsFiles) {
  ClipboardService service = open({.max_items = 2, .max_image_bytes = 1ull << 30});
  const std::string image = capture(service, picture(0x000004))->id;
  ASSERT_TRUE(service.capture(std::string("one")));
  os.clear_events();
  ASSERT_TRUE(service.capture(std::string("two")));
  EXPECT_EQ(service.size(), 2u);
  EXPECT_EQ(service.usage().images, 0u);
  EXPECT_EQ(files_in_images_folder(), 0u);
  EXPECT_EQ(removals(), std::vector<Json>{(Json{{"ids", {image}}})});
}

TEST_F(ClipboardImageLimitsTest, AnImageLargerThanTheWholeAllowanceIsRefused) {
  const ConvertedImage image = picture(0x000005);
  ClipboardService service = open({.max_items = 500, .max_image_bytes = image.png.size()});
  EXPECT_FALSE(capture(service, image));
  EXPECT_EQ(service.size(), 0u);
  EXPECT_EQ(files_in_images_folder(), 0u);
  EXPECT_EQ(errors.str(),
            "[ClipboardService] Skipped a copied image: " + std::to_string(image.png.size()) +
                " bytes is more than the history keeps\n");
}

}  // namespace
}  // namespace vyn
