// Images for tests: pictures made with the system's own image library (so
// a test never carries a codec of its own), a PNG header that claims any
// size, the system's codec, and a text recogniser that answers what a test
// scripted.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "platform/image_codec.h"
#include "platform/text_recognizer.h"

namespace vyn::testing {

// The image codec of the system the tests run on (GdkPixbuf, or WIC).
ImageCodec& system_image_codec();

// A PNG of `width` × `height` pixels of one colour (0xRRGGBB), written by
// the system's image library; different colours give different files.
std::string solid_png(uint32_t width, uint32_t height, uint32_t rgb);

// The same picture in another format: JPEG, BMP, GIF or TIFF.
std::string solid_image(ImageFormat format, uint32_t width, uint32_t height, uint32_t rgb);

// A PNG that holds only its signature, a header claiming `width` ×
// `height` pixels (with a correct checksum), the first bytes of its pixel
// data and its end: what a hostile copy looks like to a reader that trusts
// the header.
std::string png_header_only(uint32_t width, uint32_t height);

// `bytes` in base64, as pages send pictures.
std::string base64_of(std::string_view bytes);

// Stands for the system's text recognition: an image of a given size reads
// as the text scripted for that size, any other as no text.
class ScriptedTextRecognizer final : public TextRecognizer {
 public:
  bool available() const override { return true; }
  Outcome<std::string> recognize(const GrayPixels& pixels) override;
  void cancel() override;
  bool is_cancelled() const override;
  void release() override;

  void answer(uint32_t width, uint32_t height, std::string text);
  int recognitions() const;
  int releases() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::pair<uint32_t, uint32_t>, std::string> answers_;
  int recognitions_ = 0;
  int releases_ = 0;
  bool cancelled_ = false;
};

}  // namespace vyn::testing
