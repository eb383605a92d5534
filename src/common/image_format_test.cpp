#include "common/image_format.h"

#include <gtest/gtest.h>

namespace vyn {
namespace {

using namespace std::string_view_literals;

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

}  // namespace
}  // namespace vyn
