// The stand-ins for a system that reads no images or recognises no text,
// and the checks every system makes before its image library decodes.
#include <algorithm>
#include <cmath>

#include "platform/image_codec.h"
#include "platform/text_recognizer.h"

namespace vyn {
namespace {

// Holds no state, so the single object that none() hands out can serve several threads at once.
class NoImageCodec final : public ImageCodec {
 public:
  std::expected<ConvertedImage, ImageProblem> convert(std::string_view, ImageFormat, uint64_t,
                                                      uint32_t) override {
    return unavailable();
  }
  std::expected<GrayPixels, ImageProblem> gray_pixels(std::string_view, uint64_t) override {
    return unavailable();
  }

 private:
  static std::unexpected<ImageProblem> unavailable() {
    return std::unexpected(
        ImageProblem{ImageProblem::Kind::Unavailable, "this system reads no images"});
  }
};

class NoTextRecognizer final : public TextRecognizer {
 public:
  bool available() const override { return false; }
  // Fails whatever the pixels are, in step with available() being false.
  Outcome<std::string> recognize(const GrayPixels&) override {
    return failure("this system recognises no text");
  }
};

}  // namespace

std::optional<ThumbnailSize> thumbnail_size(uint32_t width, uint32_t height, uint32_t side) {
  const uint32_t longest = std::max(width, height);
  // An image of 0 × 0 also returns here, so the division below never has a zero divisor.
  if (longest <= side) return std::nullopt;
  const double scale = static_cast<double>(side) / longest;
  const auto scaled = [scale](uint32_t length) {
    // Rounds first, then raises to 1: for 20000 × 1 and side 256 the scale is 0.0128, so the short
    // side rounds to 0 and becomes 1. Side 0 gives 1 × 1 for an image with pixels, not nullopt, so
    // 0 meaning "no thumbnail" has to be handled before this call.
    return std::max<uint32_t>(1, static_cast<uint32_t>(std::lround(length * scale)));
  };
  return ThumbnailSize{scaled(width), scaled(height)};
}

std::string too_many_pixels_text(uint64_t width, uint64_t height, uint64_t max_pixels) {
  return std::to_string(width) + " \u00d7 " + std::to_string(height) + " pixels is more than " +
         std::to_string(max_pixels / 1'000'000) + " megapixels";
}

std::expected<ConvertedImage, ImageProblem> convert_checked(ImageCodec& codec,
                                                            std::string_view encoded,
                                                            ImageFormat format, uint64_t max_pixels,
                                                            uint32_t thumbnail_side) {
  // Exactly max_pixels passes. When the header yields no size this check is skipped, and the
  // codec, given the same limit below, has to refuse the image itself.
  if (const std::optional<ImageSize> size = claimed_size(encoded, format);
      size && size->width * size->height > max_pixels) {
    return std::unexpected(ImageProblem{
        ImageProblem::Kind::TooLarge, too_many_pixels_text(size->width, size->height, max_pixels)});
  }
  // Comes after the size check, so an image both too large and cut short is reported as TooLarge.
  if (!reaches_end_mark(encoded, format)) {
    return std::unexpected(
        ImageProblem{ImageProblem::Kind::Damaged,
                     "the " + std::string(display_name_of(format)) + " data ends early"});
  }
  return codec.convert(encoded, format, max_pixels, thumbnail_side);
}

ImageCodec& ImageCodec::none() {
  // Constructed once, on the first call, even if several threads arrive together. Callers get a
  // reference and own nothing.
  static NoImageCodec codec;
  return codec;
}

TextRecognizer& TextRecognizer::none() {
  static NoTextRecognizer recognizer;
  return recognizer;
}

}  // namespace vyn
