/*
 * Checks the image header helpers against short hand-built byte strings and against images made by
 * the test support code. The tables pair input with the expected answer and print the case's name
 * on a mismatch. Hand-built headers stop where the reader needs no more, so they also pin down the
 * smallest input it accepts.
 */
#include "common/image_format.h"

#include <gtest/gtest.h>

#include "support/test_images.h"

namespace vyn {
namespace {

using namespace std::string_view_literals;
using namespace std::string_literals;

// The byte strings need the sv suffix, as many contain zero bytes that would end a plain C string.
// The BMP case is exactly 26 bytes long, the least that is accepted, while "BM" alone is refused.
TEST(ImageFormatTest, KnowsFormatsByTheirSignatureOnly) {
  struct Case {
    std::string_view name;
    std::string_view bytes;
    std::optional<ImageFormat> format;
  };
  const Case cases[] = {
      {"PNG", "\x89PNG\r\n\x1a\n\0\0\0\rIHDR"sv, ImageFormat::Png},
      {"JPEG", "\xff\xd8\xff\xe0\0\x10JFIF"sv, ImageFormat::Jpeg},
      {"GIF 87", "GIF87a\x01\0"sv, ImageFormat::Gif},
      {"GIF 89", "GIF89a\x01\0"sv, ImageFormat::Gif},
      {"BMP", "BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x01\0\0\0\x01\0\0\0"sv, ImageFormat::Bmp},
      {"WebP", "RIFF\x24\0\0\0WEBPVP8 "sv, ImageFormat::WebP},
      {"TIFF little-endian", "II*\0\x08\0\0\0"sv, ImageFormat::Tiff},
      {"TIFF big-endian", "MM\0*\0\0\0\x08"sv, ImageFormat::Tiff},
      // What is no raster image, or could carry script, is none.
      {"SVG", "<svg xmlns=\"http://www.w3.org/2000/svg\"><script/></svg>"sv, std::nullopt},
      {"SVG after an XML declaration", "<?xml version=\"1.0\"?><svg/>"sv, std::nullopt},
      {"HTML", "<html><img src=x onerror=alert(1)>"sv, std::nullopt},
      {"PDF", "%PDF-1.7"sv, std::nullopt},
      {"RIFF that is no WebP", "RIFF\x24\0\0\0WAVEfmt "sv, std::nullopt},
      {"a cut PNG signature", "\x89PNG\r\n"sv, std::nullopt},
      {"BM alone", "BM"sv, std::nullopt},
      {"empty", ""sv, std::nullopt},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(sniff_image_format(test.bytes), test.format) << test.name;
  }
  EXPECT_EQ(mime_type_of(ImageFormat::WebP), "image/webp");
  EXPECT_EQ(display_name_of(ImageFormat::Jpeg), "JPEG");
}

// Writes the lowest `bytes` bytes of `value`, least significant first: le(300, 2) gives 2C 01.
// Higher bytes are dropped.
std::string le(uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

TEST(ImageFormatTest, ReadsTheClaimedSizeFromTheHeaderAlone) {
  // Flags of 0x80 add a 6-byte colour table, so the extension starts at 19 and the frame at 27.
  // The frame's sides end at 36, the last byte of the data. Each side takes the larger value:
  // 30,000 over 10 and 20 over 10.
  const std::string gif_screen_small_frame_large =
      "GIF89a" + le(10, 2) + le(10, 2) + "\x80\x00\x00"s + std::string(6, '\0') +
      "!\xf9\x04\x00\x00\x00\x00\x00"s + "," + le(0, 4) + le(30'000, 2) + le(20, 2);
  // The sides are written less one, as the format stores them. The string is 30 bytes long, the
  // shortest the WebP reader takes.
  const std::string webp_extended =
      "RIFF" + le(22, 4) + "WEBPVP8X" + le(10, 4) + le(0, 4) + le(19'999, 3) + le(9'999, 3);
  // The five zero bytes only fill the data up to the same 30 bytes; the size sits in the four
  // bytes after 0x2F.
  const std::string webp_lossless = "RIFF" + le(22, 4) + "WEBPVP8L" + le(10, 4) + "\x2f"s +
                                    le((99u) | (49u << 14), 4) + std::string(5, '\0');
  struct Case {
    const char* name;
    std::string bytes;
    ImageFormat format;
    std::optional<ImageSize> size;
  };
  // The cut PNG has 15 of the 24 bytes needed. The JPEG without a frame has only two bytes after
  // its start marker, too few for a marker and a length, so the walk never begins.
  const Case cases[] = {
      {"PNG", testing::solid_png(640, 480, 0x102030), ImageFormat::Png, ImageSize{640, 480}},
      {"PNG header only", testing::png_header_only(20'000, 20'000), ImageFormat::Png,
       ImageSize{20'000, 20'000}},
      {"JPEG", testing::solid_image(ImageFormat::Jpeg, 300, 200, 0xFF0000), ImageFormat::Jpeg,
       ImageSize{300, 200}},
      {"BMP", testing::solid_image(ImageFormat::Bmp, 33, 17, 0x00FF00), ImageFormat::Bmp,
       ImageSize{33, 17}},
      {"GIF frame larger than its screen", gif_screen_small_frame_large, ImageFormat::Gif,
       ImageSize{30'000, 20}},
      {"WebP canvas", webp_extended, ImageFormat::WebP, ImageSize{20'000, 10'000}},
      {"WebP lossless", webp_lossless, ImageFormat::WebP, ImageSize{100, 50}},
      {"TIFF: left to the library", "II*\0\x08\0\0\0"s, ImageFormat::Tiff, std::nullopt},
      {"PNG cut in its header", "\x89PNG\r\n\x1a\n\0\0\0\rIHD"s, ImageFormat::Png, std::nullopt},
      {"JPEG with no frame header", "\xff\xd8\xff\xd9"s, ImageFormat::Jpeg, std::nullopt},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(claimed_size(test.bytes, test.format), test.size) << test.name;
  }
}

// Covers the three formats that have an end mark to look for, and one that is accepted without a
// look.
TEST(ImageFormatTest, DataCutShortMissesItsEndMark) {
  const std::string png = testing::solid_png(50, 50, 0x445566);
  const std::string jpeg = testing::solid_image(ImageFormat::Jpeg, 50, 50, 0x445566);
  EXPECT_TRUE(reaches_end_mark(png, ImageFormat::Png));
  // One byte less cuts the end chunk's checksum, and the search wants the whole chunk.
  EXPECT_FALSE(reaches_end_mark(png.substr(0, png.size() - 1), ImageFormat::Png));
  EXPECT_TRUE(reaches_end_mark(jpeg, ImageFormat::Jpeg));
  // Zero bytes after the marker count as padding.
  EXPECT_TRUE(reaches_end_mark(jpeg + std::string(3, '\0'), ImageFormat::Jpeg));
  EXPECT_FALSE(reaches_end_mark(jpeg.substr(0, jpeg.size() / 2), ImageFormat::Jpeg));
  EXPECT_TRUE(reaches_end_mark("GIF89a...;"s, ImageFormat::Gif));
  EXPECT_FALSE(reaches_end_mark("GIF89a..."s, ImageFormat::Gif));
  // Two bytes are enough here because the answer for a bitmap does not depend on the data.
  EXPECT_TRUE(reaches_end_mark("BM", ImageFormat::Bmp));
}

}  // namespace
}  // namespace vyn
