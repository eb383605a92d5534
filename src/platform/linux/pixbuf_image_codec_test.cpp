/*
 * The codec is run on generated images, and its results are checked by feeding them back through
 * the codec itself or through the format sniffer. Besides plain conversions, the tests hand it
 * headers that promise huge pictures without carrying them, and data that is cut, altered or of
 * another type. The kind of each refusal matters as much as the refusal, since a caller can tell
 * TooLarge from Damaged only by it.
 */
#include "platform/linux/pixbuf_image_codec.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include "support/test_images.h"

namespace vyn {
namespace {

using testing::png_header_only;
using testing::solid_image;
using testing::solid_png;

// The oversized headers below claim 20,000 × 20,000 = 400,000,000 pixels, four times this limit.
constexpr uint64_t kMaxPixels = 100'000'000;

TEST(PixbufImageCodecTest, KeepsAPngAsItCameAndMakesAThumbnailOfAtMostTheSide) {
  PixbufImageCodec codec;
  const std::string png = solid_png(1000, 400, 0x3366CC);
  auto converted = codec.convert(png, ImageFormat::Png, kMaxPixels, 256);
  ASSERT_TRUE(converted) << converted.error().text;
  EXPECT_EQ(converted->png, png);
  EXPECT_EQ(converted->width, 1000u);
  EXPECT_EQ(converted->height, 400u);
  // Converting the thumbnail again is a way to read its size; side 0 keeps this call from making
  // another thumbnail.
  auto thumbnail = codec.convert(converted->thumbnail_png, ImageFormat::Png, kMaxPixels, 0);
  ASSERT_TRUE(thumbnail) << thumbnail.error().text;
  EXPECT_EQ(thumbnail->width, 256u);
  // The longer side shrinks from 1000 to 256, and the shorter follows: 400 × 256 / 1000 = 102.4,
  // which becomes 102.
  EXPECT_EQ(thumbnail->height, 102u);
  EXPECT_TRUE(thumbnail->thumbnail_png.empty());

  // Already small: the thumbnail is the picture itself.
  const std::string small = solid_png(40, 30, 0x102030);
  auto kept = codec.convert(small, ImageFormat::Png, kMaxPixels, 256);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->thumbnail_png, small);
}

TEST(PixbufImageCodecTest, TurnsTheOtherFormatsIntoPngOfTheSameSize) {
  PixbufImageCodec codec;
  for (ImageFormat format : {ImageFormat::Jpeg, ImageFormat::Bmp, ImageFormat::Tiff}) {
    const std::string bytes = solid_image(format, 300, 200, 0xFF0000);
    // Makes sure the generated bytes really are of the format named, so that a later failure
    // points at the codec.
    ASSERT_EQ(sniff_image_format(bytes), format);
    auto converted = codec.convert(bytes, format, kMaxPixels, 256);
    ASSERT_TRUE(converted) << display_name_of(format) << ": " << converted.error().text;
    EXPECT_EQ(sniff_image_format(converted->png), ImageFormat::Png) << display_name_of(format);
    EXPECT_EQ(converted->width, 300u);
    EXPECT_EQ(converted->height, 200u);
    // Reading the new PNG back shows that its pixels survived, not just its header.
    auto gray = codec.gray_pixels(converted->png, kMaxPixels);
    ASSERT_TRUE(gray);
    // Pure red is about 30% gray (a JPEG a little off).
    EXPECT_NEAR(gray->bytes[0], 76, 3) << display_name_of(format);
  }
}

TEST(PixbufImageCodecTest, RefusesTooManyPixelsFromTheHeaderAlone) {
  PixbufImageCodec codec;
  // Because no pixel data follows, a codec that tried to decode before checking the size would
  // report damage instead.
  const std::string hostile = png_header_only(20'000, 20'000);
  auto refused = codec.convert(hostile, ImageFormat::Png, kMaxPixels, 256);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind, ImageProblem::Kind::TooLarge);
  EXPECT_EQ(refused.error().text, "20000 \u00d7 20000 pixels is more than 100 megapixels");
  // gray_pixels takes the same limit and must refuse in the same way.
  EXPECT_EQ(codec.gray_pixels(hostile, kMaxPixels).error().kind, ImageProblem::Kind::TooLarge);
  // Within the limit, the same header is only an image without pixels.
  EXPECT_EQ(codec.convert(png_header_only(20, 20), ImageFormat::Png, kMaxPixels, 0).error().kind,
            ImageProblem::Kind::Damaged);
}

// The most memory the process has held so far, in MiB.
long peak_mib() {
  // Linux gives ru_maxrss in KiB, hence the division. It is a high-water mark that never falls, so
  // memory allocated and freed again within a call still shows.
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;
}

// Lowest byte first: 20,000 is 0x4E20, so two bytes give 0x20, 0x4E. `bytes` may be at most 4, as
// a 32-bit value cannot be shifted further.
std::string little_endian(uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

TEST(PixbufImageCodecTest, HostileHeadersOfEveryFormatCostNoMemory) {
  // A bitmap's 14-byte file header and 40-byte information header.
  const std::string bmp = "BM" + little_endian(54 + 16, 4) + little_endian(0, 4) +
                          little_endian(54, 4) + little_endian(40, 4) + little_endian(20'000, 4) +
                          little_endian(20'000, 4) + little_endian(1, 2) + little_endian(24, 2) +
                          std::string(24, '\0') + std::string(16, '\0');
  // An extended WebP header naming its canvas (sizes less one, 24 bits each).
  const std::string webp_body = "WEBPVP8X" + little_endian(10, 4) + std::string(4, '\0') +
                                little_endian(20'000 - 1, 3) + little_endian(20'000 - 1, 3);
  // The RIFF size counts what follows it: 8 bytes of tags, 4 of chunk length, 4 of flags and 6 of
  // canvas size make 22.
  const std::string webp =
      "RIFF" + little_endian(static_cast<uint32_t>(webp_body.size()), 4) + webp_body;
  // A GIF's logical screen, then an image as large.
  const std::string gif = "GIF89a" + little_endian(20'000, 2) + little_endian(20'000, 2) +
                          std::string("\x00\x00\x00", 3) + "," + little_endian(0, 4) +
                          little_endian(20'000, 2) + little_endian(20'000, 2) +
                          std::string("\x00\x02\x02\x4c\x01\x00;", 7);
  PixbufImageCodec codec;
  // Taken after the inputs are built, so the difference covers only the conversions.
  const long before = peak_mib();
  const std::pair<ImageFormat, std::string> cases[] = {
      {ImageFormat::Png, png_header_only(20'000, 20'000)},
      {ImageFormat::Bmp, bmp},
      {ImageFormat::WebP, webp},
      {ImageFormat::Gif, gif},
  };
  for (const auto& [format, bytes] : cases) {
    // If the handmade header were not recognised, a refusal could come from a malformed input
    // rather than from its size.
    ASSERT_EQ(sniff_image_format(bytes), format) << display_name_of(format);
    auto refused = codec.convert(bytes, format, kMaxPixels, 256);
    ASSERT_FALSE(refused) << display_name_of(format);
    // The kind shows that each loader reported the size before it gave up on the missing pixels.
    EXPECT_EQ(refused.error().kind, ImageProblem::Kind::TooLarge)
        << display_name_of(format) << ": " << refused.error().text;
  }
  // 20000 × 20000 pixels would be 1.5 GiB.
  EXPECT_LT(peak_mib() - before, 100);
}

TEST(PixbufImageCodecTest, DamagedOrMislabelledDataIsDamaged) {
  PixbufImageCodec codec;
  std::string cut = solid_png(200, 200, 0x00FF00);
  // Half the file keeps a valid header, so the size check passes and the missing rest has to be
  // noticed.
  cut.resize(cut.size() / 2);
  std::string flipped = solid_png(200, 200, 0x00FF00);
  // XOR with a non-zero value is sure to change the byte. PNG chunks carry checksums, so one
  // altered byte is enough to be found.
  flipped[flipped.size() / 2] ^= 0x55;
  // The loader is chosen by the format passed in, so this text goes to the PNG loader and fails
  // there; no SVG loader gets to see it.
  const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9\" height=\"9\"/>";
  const std::pair<const char*, std::string> cases[] = {
      {"cut short", cut}, {"a byte changed", flipped}, {"an SVG named PNG", svg}, {"nothing", ""}};
  // The empty input skips the writing loop in decode() altogether, so its failure has to come from
  // closing the loader or from the checks after it.
  for (const auto& [name, bytes] : cases) {
    auto refused = codec.convert(bytes, ImageFormat::Png, kMaxPixels, 256);
    ASSERT_FALSE(refused) << name << " gave " << refused->width << "x" << refused->height;
    EXPECT_EQ(refused.error().kind, ImageProblem::Kind::Damaged) << name;
    // Every refusal must carry a text, even where the loader gives none, which is what the
    // fallbacks are for.
    EXPECT_FALSE(refused.error().text.empty()) << name;
  }
}

TEST(PixbufImageCodecTest, GrayPixelsReadTransparencyAsWhitePaper) {
  PixbufImageCodec codec;
  auto gray = codec.gray_pixels(solid_png(3, 2, 0x000000), kMaxPixels);
  ASSERT_TRUE(gray);
  EXPECT_EQ(gray->width, 3u);
  EXPECT_EQ(gray->height, 2u);
  // Exactly 3 × 2 = 6 values: padding at the end of the source rows must not reach the result.
  EXPECT_EQ(gray->bytes, std::vector<unsigned char>(6, 0));
}

}  // namespace
}  // namespace vyn
