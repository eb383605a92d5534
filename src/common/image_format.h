// The image file formats the program takes in (from the clipboard, or dropped
// into a note) and serves to its pages, told apart by their first bytes,
// never by a name or a type another program claims. Only raster formats that
// carry no script are listed: SVG, and anything else, is no image here.
// Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace vyn {

enum class ImageFormat { Png, Jpeg, Gif, Bmp, WebP, Tiff };

// The format whose signature `bytes` start with; nullopt for anything else.
std::optional<ImageFormat> sniff_image_format(std::string_view bytes);

// "image/png", "image/jpeg", ...
std::string_view mime_type_of(ImageFormat format);

// "PNG", "JPEG", ...: how a person calls it.
std::string_view display_name_of(ImageFormat format);

struct ImageSize {
  uint64_t width = 0;
  uint64_t height = 0;
  bool operator==(const ImageSize&) const = default;
};

// The size the image's header claims, read from its first bytes without
// decoding anything: PNG's header chunk, a GIF's screen and first frame (the
// larger of each side), a bitmap's header, a JPEG's frame header, a WebP's
// canvas. nullopt when the header is not there whole, or for TIFF (whose
// size sits anywhere in the file: the image library reads it).
std::optional<ImageSize> claimed_size(std::string_view bytes, ImageFormat format);

// Whether the data reaches its format's end mark (PNG's end chunk, JPEG's
// end-of-image marker, GIF's trailer), as a whole file does: image
// libraries show what they have of a file cut short rather than refuse it.
// True for the formats whose headers give their length.
bool reaches_end_mark(std::string_view bytes, ImageFormat format);

}  // namespace vyn
