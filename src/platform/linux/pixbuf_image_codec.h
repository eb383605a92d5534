// PixbufImageCodec: the ImageCodec of the Linux desktop and of the browser
// host, on GdkPixbuf (the image library GTK itself draws with; WebP through
// the webp-pixbuf-loader module).
//
// A loader is picked by the format the bytes' signature gave, never by a
// name another program claimed, and only for the six formats the program
// takes: GdkPixbuf's other loaders (SVG among them) are never asked. The
// data goes to the loader a little at a time until the loader has read the
// header: an image of too many pixels is refused there, before its pixels
// are decoded.
//
// Thread-safe: each call uses loaders and pixbufs of its own.
#pragma once

#include "platform/image_codec.h"

namespace vyn {

class PixbufImageCodec final : public ImageCodec {
 public:
  std::expected<ConvertedImage, ImageProblem> convert(std::string_view encoded, ImageFormat format,
                                                      uint64_t max_pixels,
                                                      uint32_t thumbnail_side) override;
  std::expected<GrayPixels, ImageProblem> gray_pixels(std::string_view png,
                                                      uint64_t max_pixels) override;
};

}  // namespace vyn
