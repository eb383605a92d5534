// The stand-ins for a system that reads no images or recognises no text.
#include "platform/image_codec.h"
#include "platform/text_recognizer.h"

namespace vyn {
namespace {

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
  Outcome<std::string> recognize(const GrayPixels&) override {
    return failure("this system recognises no text");
  }
};

}  // namespace

ImageCodec& ImageCodec::none() {
  static NoImageCodec codec;
  return codec;
}

TextRecognizer& TextRecognizer::none() {
  static NoTextRecognizer recognizer;
  return recognizer;
}

}  // namespace vyn
