/*
 * Runs the codec on the system's real imaging library with small solid images made in memory, and
 * checks sizes, formats, colours and the kinds of failure. The bitmap framing is checked by a
 * round trip from pixels to a bitmap, to a file and back through the codec, and then by headers
 * altered by hand to move the offset of the pixels.
 */
#include "platform/win32/imaging/wic_image_codec.h"

#include <gtest/gtest.h>

#include "platform/win32/imaging/device_independent_bitmap.h"
#include "support/test_images.h"

namespace vyn::win32 {
namespace {

using testing::solid_image;
using testing::solid_png;

constexpr uint64_t kMaxPixels = 100'000'000;

TEST(WicImageCodecTest, KeepsAPngAndMakesAThumbnailOfAtMostTheSide) {
  WicImageCodec codec;
  const std::string png = solid_png(1000, 400, 0x3366CC);
  auto converted = codec.convert(png, ImageFormat::Png, kMaxPixels, 256);
  ASSERT_TRUE(converted) << converted.error().text;
  EXPECT_EQ(converted->png, png);
  EXPECT_EQ(converted->width, 1000u);
  // Converting the thumbnail again with a side of 0 serves only to read its size.
  auto thumbnail = codec.convert(converted->thumbnail_png, ImageFormat::Png, kMaxPixels, 0);
  ASSERT_TRUE(thumbnail);
  EXPECT_EQ(thumbnail->width, 256u);
  // The height keeps the proportion: 400 * 256 / 1000 = 102.4, cut to 102.
  EXPECT_EQ(thumbnail->height, 102u);
}

TEST(WicImageCodecTest, TurnsTheOtherFormatsIntoPngOfTheSameSize) {
  WicImageCodec codec;
  for (ImageFormat format : {ImageFormat::Jpeg, ImageFormat::Bmp, ImageFormat::Gif}) {
    const std::string bytes = solid_image(format, 300, 200, 0xFF0000);
    ASSERT_EQ(sniff_image_format(bytes), format) << display_name_of(format);
    auto converted = codec.convert(bytes, format, kMaxPixels, 256);
    ASSERT_TRUE(converted) << display_name_of(format) << ": " << converted.error().text;
    EXPECT_EQ(sniff_image_format(converted->png), ImageFormat::Png);
    EXPECT_EQ(converted->width, 300u);
    auto gray = codec.gray_pixels(converted->png, kMaxPixels);
    ASSERT_TRUE(gray);
    // Pure red weighs 299 of 1000, so 255 becomes 76. The tolerance leaves room for the loss in
    // JPEG.
    EXPECT_NEAR(gray->bytes[0], 76, 3) << display_name_of(format);
  }
}

TEST(WicImageCodecTest, RefusesTooManyPixelsAndDamagedData) {
  WicImageCodec codec;
  const std::string png = solid_png(300, 200, 0x00FF00);
  // One less than the image's 60,000 pixels, the closest limit that must refuse it.
  auto refused = codec.convert(png, ImageFormat::Png, 300 * 200 - 1, 0);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, ImageProblem::Kind::TooLarge);
  EXPECT_EQ(refused.error().text, "300 \u00d7 200 pixels is more than 0 megapixels");
  std::string flipped = png;
  // The signature and the IHDR chunk fill the first 33 bytes and IEND the last 12. Both stay
  // whole, so the size can still be read and the damage lies in the data between them.
  for (size_t at = 40; at < flipped.size() - 12; ++at)
    flipped[at] = static_cast<char>(~flipped[at]);
  for (const std::string& bytes : {flipped, std::string("\x89PNG\r\n\x1a\n", 8), std::string()}) {
    auto damaged = codec.convert(bytes, ImageFormat::Png, kMaxPixels, 256);
    ASSERT_FALSE(damaged);
    EXPECT_EQ(damaged.error().kind, ImageProblem::Kind::Damaged) << damaged.error().text;
  }
}

TEST(DeviceIndependentBitmapTest, FramesABitmapAsAFileAndMakesOneFromPixels) {
  const BgraPixels pixels{2, 1, {1, 2, 3, 255, 4, 5, 6, 128}};
  const std::string dib = dib_from_pixels(pixels);
  ASSERT_EQ(dib.size(), 40u + 8u);
  auto file = bitmap_file_from_dib(dib);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->substr(0, 2), "BM");
  // Byte 10 is the lowest byte of the offset to the pixels: 14 + 40 = 54.
  EXPECT_EQ(static_cast<unsigned char>((*file)[10]), 54);  // pixels right after the header
  auto read = WicImageCodec().bgra_pixels(*file, ImageFormat::Bmp, 100);
  ASSERT_TRUE(read) << read.error().text;
  EXPECT_EQ(read->width, 2u);
  // A plain 32-bit bitmap carries no alpha to a reader: the colours come back.
  EXPECT_EQ(read->bytes[0], 1);
  // Byte 6 is the red of the second pixel. The alpha bytes are left unchecked.
  EXPECT_EQ(read->bytes[6], 6);

  std::string masked = dib;
  masked[16] = 3;  // BI_BITFIELDS: three masks follow the header
  masked.insert(40, std::string(12, '\0'));
  // The 12 bytes of masks move the pixels from 54 to 66.
  EXPECT_EQ(static_cast<unsigned char>((*bitmap_file_from_dib(masked))[10]), 66);
  std::string paletted(40 + 1024 + 4, '\0');
  paletted[0] = 40;
  paletted[14] = 8;  // eight bits per pixel: 256 colours follow, 1024 bytes
  ASSERT_TRUE(bitmap_file_from_dib(paletted));
  // The offset is 14 + 40 + 1024 = 1078, or 0x0436, so its second byte is 0x04.
  EXPECT_EQ(static_cast<unsigned char>((*bitmap_file_from_dib(paletted))[11]), 0x04);
  // A table that would reach past the data is no bitmap.
  EXPECT_FALSE(bitmap_file_from_dib(paletted.substr(0, 100)));
  EXPECT_FALSE(bitmap_file_from_dib(std::string(10, '\0')));
  // Long enough at 44 bytes, but a header size of 7 is none of the accepted ones.
  EXPECT_FALSE(bitmap_file_from_dib(std::string("\x07\0\0\0", 4) + std::string(40, '\0')));
}

}  // namespace
}  // namespace vyn::win32
