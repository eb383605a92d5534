// The device-independent bitmaps of the Windows clipboard (CF_DIB and
// CF_DIBV5: a bitmap header and its pixels, without the file header a .bmp
// file starts with): framed as a .bmp file for the image library to read,
// and made from pixels for programs that paste only bitmaps. Only the
// framing is done here; the image library decodes. Pure functions;
// thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/win32/imaging/wic_image_codec.h"

namespace vyn::win32 {

// The bytes of a .bmp file holding `dib`: the 14-byte file header, whose
// offset to the pixels follows from the bitmap header's size, its colour
// masks and its colour table, then `dib` itself. nullopt when `dib` has no
// bitmap header of a size Windows writes.
std::optional<std::string> bitmap_file_from_dib(std::string_view dib);

// A CF_DIB of `pixels`: a BITMAPINFOHEADER for 32 bits per pixel, bottom
// row first as Windows programs expect, the alpha kept in the fourth byte.
std::string dib_from_pixels(const BgraPixels& pixels);

}  // namespace vyn::win32
