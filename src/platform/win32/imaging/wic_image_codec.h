// WicImageCodec: the ImageCodec of the Windows builds, on the Windows
// Imaging Component (the system's own image library).
//
// A decoder is asked for by the format the bytes' signature gave, never
// found by WIC's own sniffing, and only for the six formats the program
// takes. WIC reads a frame's size from the header when the frame is opened
// and decodes its pixels only when they are asked for, so an image of too
// many pixels is refused before any is decoded.
//
// Thread-safe: each call joins the calling thread to COM's multithreaded
// apartment for its length (a thread already in an apartment keeps it) and
// uses objects of its own.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/image_codec.h"

namespace vyn::win32 {

// Pixels as four bytes each, blue, green, red, alpha (not premultiplied),
// top row first, rows without padding.
struct BgraPixels {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<unsigned char> bytes;
};

class WicImageCodec final : public ImageCodec {
 public:
  std::expected<ConvertedImage, ImageProblem> convert(std::string_view encoded, ImageFormat format,
                                                      uint64_t max_pixels,
                                                      uint32_t thumbnail_side) override;
  std::expected<GrayPixels, ImageProblem> gray_pixels(std::string_view png,
                                                      uint64_t max_pixels) override;

  // The first frame's pixels, for the clipboard's bitmap formats.
  std::expected<BgraPixels, ImageProblem> bgra_pixels(std::string_view encoded, ImageFormat format,
                                                      uint64_t max_pixels);
};

}  // namespace vyn::win32
