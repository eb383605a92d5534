// The image file formats the program takes in (from the clipboard, or dropped
// into a note) and serves to its pages, told apart by their first bytes,
// never by a name or a type another program claims. Only raster formats that
// carry no script are listed: SVG, and anything else, is no image here.
// Pure functions; thread-safe.
#pragma once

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

}  // namespace vyn
