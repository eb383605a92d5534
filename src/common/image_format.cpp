/*
 * Works on the raw bytes of an image held in memory: the signature picks a format, and that format
 * then selects the name, the header reader or the end-mark check to use. The size readers look at
 * fixed offsets or walk a header's blocks and do not test the signature again, so callers should
 * pass the format the same bytes were sniffed as. No state is kept between calls.
 */
#include "common/image_format.h"

#include <algorithm>

namespace vyn {

std::optional<ImageFormat> sniff_image_format(std::string_view bytes) {
  using namespace std::string_view_literals;
  if (bytes.starts_with("\x89PNG\r\n\x1a\n"sv)) return ImageFormat::Png;
  if (bytes.starts_with("\xff\xd8\xff"sv)) return ImageFormat::Jpeg;
  if (bytes.starts_with("GIF87a"sv) || bytes.starts_with("GIF89a"sv)) return ImageFormat::Gif;
  // "BM" and the file's size; the smallest bitmap has a 14-byte file header
  // and a 12-byte core header.
  if (bytes.starts_with("BM"sv) && bytes.size() >= 26) return ImageFormat::Bmp;
  // RIFF is a container other kinds of file share, so the type at offset 8 decides. The length
  // test comes first because substr() throws when its start lies past the end.
  if (bytes.size() >= 12 && bytes.starts_with("RIFF"sv) && bytes.substr(8, 4) == "WEBP"sv) {
    return ImageFormat::WebP;
  }
  // The sv suffix keeps the zero byte in each signature; as plain C strings they would end at it,
  // and "MM" alone would match.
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

namespace {

// The index is unchecked, so callers first make sure that `at + length` lies within the view. The
// cast stops a byte of 0x80 or more from being sign-extended over the bytes already shifted in.
// Bytes 01 2C give 1, then 256 + 44 = 300.
uint32_t big_endian(std::string_view bytes, size_t at, int length) {
  uint32_t value = 0;
  for (int i = 0; i < length; ++i) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
  }
  return value;
}

// Runs from the last byte back to the first, so 2C 01 also gives 300. The same precondition holds
// as for big_endian().
uint32_t little_endian(std::string_view bytes, size_t at, int length) {
  uint32_t value = 0;
  for (int i = length; i-- > 0;) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + static_cast<size_t>(i)]);
  }
  return value;
}

std::optional<ImageSize> png_size(std::string_view bytes) {
  // Eight bytes of signature, four of chunk length and four of chunk type put the width at 16 and
  // the height at 20, hence the minimum of 24.
  if (bytes.size() < 24 || bytes.substr(12, 4) != "IHDR") return std::nullopt;
  return ImageSize{big_endian(bytes, 16, 4), big_endian(bytes, 20, 4)};
}

std::optional<ImageSize> gif_size(std::string_view bytes) {
  if (bytes.size() < 13) return std::nullopt;
  ImageSize size{little_endian(bytes, 6, 2), little_endian(bytes, 8, 2)};
  // The first frame may be larger than the screen it is shown on.
  size_t at = 13;
  // The top bit announces a colour table of three-byte entries, its size coded in the low three
  // bits. Flags of 0x80 give 3 << 1 = 6 bytes, so the blocks start at 19; 0x87 gives 768.
  if (static_cast<unsigned char>(bytes[10]) & 0x80) at += 3u << ((bytes[10] & 0x07) + 1);
  while (at < bytes.size()) {
    const auto block = static_cast<unsigned char>(bytes[at]);
    if (block == 0x2C) {
      // From here on, data that is cut short or not understood yields the screen's size rather
      // than nullopt.
      if (at + 9 > bytes.size()) return size;
      size.width = std::max<uint64_t>(size.width, little_endian(bytes, at + 5, 2));
      size.height = std::max<uint64_t>(size.height, little_endian(bytes, at + 7, 2));
      return size;
    }
    if (block != 0x21 || at + 2 >= bytes.size()) return size;
    // An extension: its label, then sub-blocks up to an empty one.
    at += 2;
    while (at < bytes.size() && bytes[at] != 0) at += 1 + static_cast<unsigned char>(bytes[at]);
    ++at;
  }
  return size;
}

std::optional<ImageSize> bmp_size(std::string_view bytes) {
  if (bytes.size() < 26) return std::nullopt;
  const uint32_t header = little_endian(bytes, 14, 4);
  if (header == 12) return ImageSize{little_endian(bytes, 18, 2), little_endian(bytes, 20, 2)};
  // Later headers store signed 32-bit sides. Widening to 64 bits before negating keeps the lowest
  // value, -2147483648, from overflowing.
  const auto width = static_cast<int32_t>(little_endian(bytes, 18, 4));
  const auto height = static_cast<int32_t>(little_endian(bytes, 22, 4));
  // A negative height is a bitmap stored top row first.
  return ImageSize{static_cast<uint64_t>(width < 0 ? -static_cast<int64_t>(width) : width),
                   static_cast<uint64_t>(height < 0 ? -static_cast<int64_t>(height) : height)};
}

std::optional<ImageSize> jpeg_size(std::string_view bytes) {
  // Starts behind the two-byte start-of-image marker.
  size_t at = 2;
  while (at + 4 <= bytes.size()) {
    if (static_cast<unsigned char>(bytes[at]) != 0xFF) return std::nullopt;
    const auto marker = static_cast<unsigned char>(bytes[at + 1]);
    if (marker == 0xFF) {  // fill
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // markers without a length
      at += 2;
      continue;
    }
    if (marker == 0xDA || marker == 0xD9) return std::nullopt;  // pixels, or the end, first
    const uint32_t length = big_endian(bytes, at + 2, 2);
    // C4, C8 and CC lie within the range of the frame markers but do not start a frame: C4, for
    // one, holds Huffman tables.
    const bool frame =
        marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (at + 9 > bytes.size()) return std::nullopt;
      // A frame header gives the height before the width, after its length and one byte of sample
      // precision.
      return ImageSize{big_endian(bytes, at + 7, 2), big_endian(bytes, at + 5, 2)};
    }
    // The length counts its own two bytes but not the marker's. A segment at 2 with length 16
    // leads to 20, and even a length of 0 moves on, so the loop ends.
    at += 2 + length;
  }
  return std::nullopt;
}

std::optional<ImageSize> webp_size(std::string_view bytes) {
  if (bytes.size() < 30) return std::nullopt;
  const std::string_view chunk = bytes.substr(12, 4);
  if (chunk == "VP8X") {
    // The canvas sides are stored less one in three bytes each, so 19,999 means 20,000.
    return ImageSize{little_endian(bytes, 24, 3) + 1ull, little_endian(bytes, 27, 3) + 1ull};
  }
  if (chunk == "VP8L" && static_cast<unsigned char>(bytes[20]) == 0x2F) {
    // Two 14-bit fields, each less one, are packed from the lowest bit up: 99 | (49 << 14) reads
    // as 100 by 50.
    const uint32_t bits = little_endian(bytes, 21, 4);
    return ImageSize{(bits & 0x3FFF) + 1ull, ((bits >> 14) & 0x3FFF) + 1ull};
  }
  if (chunk == "VP8 ") {
    // The top two bits of each 16-bit side are a scaling hint, which the mask drops.
    return ImageSize{little_endian(bytes, 26, 2) & 0x3FFFu, little_endian(bytes, 28, 2) & 0x3FFFu};
  }
  return std::nullopt;
}

}  // namespace

std::optional<ImageSize> claimed_size(std::string_view bytes, ImageFormat format) {
  switch (format) {
    case ImageFormat::Png:
      return png_size(bytes);
    case ImageFormat::Gif:
      return gif_size(bytes);
    case ImageFormat::Bmp:
      return bmp_size(bytes);
    case ImageFormat::Jpeg:
      return jpeg_size(bytes);
    case ImageFormat::WebP:
      return webp_size(bytes);
    case ImageFormat::Tiff:
      return std::nullopt;
  }
  return std::nullopt;
}

bool reaches_end_mark(std::string_view bytes, ImageFormat format) {
  using namespace std::string_view_literals;
  switch (format) {
    case ImageFormat::Png:
      // The end chunk: its empty length, its type and its checksum.
      return bytes.find("\0\0\0\0IEND\xae\x42\x60\x82"sv) != std::string_view::npos;
    case ImageFormat::Jpeg: {
      // The end-of-image marker; some writers pad after it.
      const size_t end = bytes.rfind("\xff\xd9"sv);
      // The last marker in the data counts, since an embedded thumbnail can carry one of its own.
      // Anything but zero bytes after it means the mark was not reached.
      return end != std::string_view::npos &&
             bytes.find_first_not_of('\0', end + 2) == std::string_view::npos;
    }
    case ImageFormat::Gif: {
      // Zero padding is skipped here too; empty or all-zero data finds no last byte and answers
      // false.
      const size_t last = bytes.find_last_not_of('\0');
      return last != std::string_view::npos && bytes[last] == ';';
    }
    case ImageFormat::Bmp:
    case ImageFormat::WebP:
    case ImageFormat::Tiff:
      return true;
  }
  return true;
}

}  // namespace vyn
