#include "common/image_format.h"

namespace vyn {

std::optional<ImageFormat> sniff_image_format(std::string_view bytes) {
  using namespace std::string_view_literals;
  if (bytes.starts_with("\x89PNG\r\n\x1a\n"sv)) return ImageFormat::Png;
  if (bytes.starts_with("\xff\xd8\xff"sv)) return ImageFormat::Jpeg;
  if (bytes.starts_with("GIF87a"sv) || bytes.starts_with("GIF89a"sv)) return ImageFormat::Gif;
  // "BM" and the file's size; the smallest bitmap has a 14-byte file header
  // and a 12-byte core header.
  if (bytes.starts_with("BM"sv) && bytes.size() >= 26) return ImageFormat::Bmp;
  if (bytes.size() >= 12 && bytes.starts_with("RIFF"sv) && bytes.substr(8, 4) == "WEBP"sv) {
    return ImageFormat::WebP;
  }
  if (bytes.starts_with("II\x2a\x00"sv) || bytes.starts_with("MM\x00\x2a"sv)) {
    return ImageFormat::Tiff;
  }
  return std::nullopt;
}

std::string_view mime_type_of(ImageFormat format) {
  switch (format) {
    case ImageFormat::Png:
      return "image/png";
    case ImageFormat::Jpeg:
      return "image/jpeg";
    case ImageFormat::Gif:
      return "image/gif";
    case ImageFormat::Bmp:
      return "image/bmp";
    case ImageFormat::WebP:
      return "image/webp";
    case ImageFormat::Tiff:
      return "image/tiff";
  }
  return "application/octet-stream";
}

std::string_view display_name_of(ImageFormat format) {
  switch (format) {
    case ImageFormat::Png:
      return "PNG";
    case ImageFormat::Jpeg:
      return "JPEG";
    case ImageFormat::Gif:
      return "GIF";
    case ImageFormat::Bmp:
      return "BMP";
    case ImageFormat::WebP:
      return "WebP";
    case ImageFormat::Tiff:
      return "TIFF";
  }
  return "image";
}

}  // namespace vyn
