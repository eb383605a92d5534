/*
 * Frames clipboard bitmaps as .bmp files and builds them from pixels. One direction reads just
 * enough of the bitmap header to find where the pixels start and puts a file header in front; the
 * other writes a header and turns the rows upside down. Numbers are copied in the machine's byte
 * order, which on Windows is the little-endian order the format uses.
 */
#include "platform/win32/imaging/device_independent_bitmap.h"

#include <windows.h>

#include <cstdint>
#include <cstring>

namespace vyn::win32 {
namespace {

// memcpy allows any alignment. The caller must have checked that four bytes exist at `at`.
uint32_t read_u32(std::string_view bytes, size_t at) {
  uint32_t value = 0;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

uint16_t read_u16(std::string_view bytes, size_t at) {
  uint16_t value = 0;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

template <typename T>
void append(std::string& out, const T& value) {
  out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// BI_ALPHABITFIELDS, which older SDK headers lack.
constexpr uint32_t kAlphaBitfields = 6;

}  // namespace

std::optional<std::string> bitmap_file_from_dib(std::string_view dib) {
  if (dib.size() < sizeof(BITMAPCOREHEADER)) return std::nullopt;
  const uint32_t header_size = read_u32(dib, 0);
  uint64_t table_bytes = 0;
  if (header_size == sizeof(BITMAPCOREHEADER)) {
    const uint16_t bits = read_u16(dib, 10);
    // One entry for each possible pixel value: 8 bits give 3 << 8 = 768 bytes.
    if (bits <= 8) table_bytes = 3ull << bits;  // RGBTRIPLE entries
  } else if (header_size == sizeof(BITMAPINFOHEADER) || header_size == 52 || header_size == 56 ||
             header_size == sizeof(BITMAPV4HEADER) || header_size == sizeof(BITMAPV5HEADER)) {
    if (dib.size() < sizeof(BITMAPINFOHEADER)) return std::nullopt;
    const uint16_t bits = read_u16(dib, 14);
    const uint32_t compression = read_u32(dib, 16);
    const uint32_t used = read_u32(dib, 32);
    // The masks follow a plain information header; the larger headers
    // carry them inside.
    if (header_size == sizeof(BITMAPINFOHEADER)) {
      if (compression == BI_BITFIELDS) table_bytes += 12;
      if (compression == kAlphaBitfields) table_bytes += 16;
    }
    // A count in the header wins at any depth. With a count of 0, 8 bits mean 256 entries or 1024
    // bytes, and 24 bits mean no table.
    const uint64_t colours = used != 0 ? used : (bits <= 8 ? 1ull << bits : 0);
    table_bytes += colours * 4;  // RGBQUAD entries
  } else {
    return std::nullopt;
  }
  // Summed in 64 bits, so a huge colour count cannot wrap round to a small offset. A plain header
  // with three masks gives 14 + 40 + 12 = 66.
  const uint64_t offset = 14 + header_size + table_bytes;
  if (offset > 14 + dib.size() || 14 + dib.size() > UINT32_MAX) return std::nullopt;
  std::string file = "BM";
  append(file, static_cast<uint32_t>(14 + dib.size()));
  append(file, static_cast<uint32_t>(0));  // two reserved words
  append(file, static_cast<uint32_t>(offset));
  file.append(dib);
  return file;
}

std::string dib_from_pixels(const BgraPixels& pixels) {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof header;
  header.biWidth = static_cast<LONG>(pixels.width);
  header.biHeight = static_cast<LONG>(pixels.height);  // positive: bottom row first
  header.biPlanes = 1;
  header.biBitCount = 32;
  header.biCompression = BI_RGB;
  const size_t row = static_cast<size_t>(pixels.width) * 4;
  header.biSizeImage = static_cast<DWORD>(row * pixels.height);
  std::string dib;
  dib.reserve(sizeof header + header.biSizeImage);
  append(dib, header);
  // Tests before it decrements, so the unsigned counter ends cleanly after row 0: a height of 2
  // copies rows 1 and 0, a height of 0 none.
  for (uint32_t y = pixels.height; y-- > 0;) {
    dib.append(reinterpret_cast<const char*>(pixels.bytes.data() + y * row), row);
  }
  return dib;
}

}  // namespace vyn::win32
