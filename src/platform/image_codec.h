// ImageCodec: the image library of the system the program runs on (GdkPixbuf
// on Linux, the Windows Imaging Component on Windows), through the few
// operations the core needs: an image another program handed over turned
// into the PNG the program keeps, with a thumbnail, and a kept PNG's pixels
// for text recognition. The core never decodes an image itself.
//
// Every operation reads the image's dimensions from its header first and
// refuses one of more than `max_pixels` before decoding a single pixel, so a
// small file that claims to be a huge image costs nothing.
//
// Thread-safe: the clipboard watcher, the text recogniser and the commands
// call it from their own threads at once.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/image_format.h"

namespace vyn {

struct ImageProblem {
  enum class Kind {
    TooLarge,     // more pixels than allowed
    Damaged,      // not a readable image of its format
    Unavailable,  // this system reads no images
  };
  Kind kind = Kind::Damaged;
  // A few words for a log line ("20000 × 20000 pixels", "bad PNG data").
  std::string text;
};

struct ConvertedImage {
  // The image as PNG: the bytes handed over themselves when they were a PNG
  // already, else its first frame (or page) encoded as PNG.
  std::string png;
  uint32_t width = 0;
  uint32_t height = 0;
  // The image scaled so its longest side is at most the thumbnail side, as
  // PNG (the image's own PNG when it is that small already); empty when no
  // thumbnail was asked for.
  std::string thumbnail_png;
};

// Eight-bit gray pixels, row after row with no padding.
struct GrayPixels {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<unsigned char> bytes;
};

class ImageCodec {
 public:
  virtual ~ImageCodec() = default;

  // Reads `encoded` as an image in `format` (as sniff_image_format() found
  // it, never as another program named it). `thumbnail_side` 0 asks for no
  // thumbnail. Fails as TooLarge beyond `max_pixels`, as Damaged when the
  // data is not a whole image of that format.
  virtual std::expected<ConvertedImage, ImageProblem> convert(std::string_view encoded,
                                                              ImageFormat format,
                                                              uint64_t max_pixels,
                                                              uint32_t thumbnail_side) = 0;

  // The pixels of a PNG, in gray.
  virtual std::expected<GrayPixels, ImageProblem> gray_pixels(std::string_view png,
                                                              uint64_t max_pixels) = 0;

  // A codec for a system without one: every image fails as Unavailable.
  static ImageCodec& none();
};

struct ThumbnailSize {
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const ThumbnailSize&) const = default;
};

// The size of a `width` × `height` image scaled so its longest side is
// `side`, each side rounded and at least one pixel; nullopt when the image is
// no larger than that already (it is its own thumbnail). What every codec
// scales to, so the systems make thumbnails of one size.
std::optional<ThumbnailSize> thumbnail_size(uint32_t width, uint32_t height, uint32_t side);

// "<width> × <height> pixels is more than <n> megapixels": how a refusal
// for size reads, whoever refused.
std::string too_many_pixels_text(uint64_t width, uint64_t height, uint64_t max_pixels);

// What the core calls: first what needs no decoding (the size the header
// claims, data cut short before its end mark: common/image_format.h), so
// every system refuses those alike and before its library sees them, then
// `codec`.
std::expected<ConvertedImage, ImageProblem> convert_checked(ImageCodec& codec,
                                                            std::string_view encoded,
                                                            ImageFormat format, uint64_t max_pixels,
                                                            uint32_t thumbnail_side);

}  // namespace vyn
