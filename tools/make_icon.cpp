// vyn_make_icon PNG ICO: wraps a PNG image into a Windows icon file with one
// image (PNG-compressed icon images are read by Windows Vista and later), so
// the program's icon is the same picture the interface uses.
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

namespace {

void put16(std::string& out, uint16_t value) {
  out += static_cast<char>(value & 0xff);
  out += static_cast<char>(value >> 8);
}

void put32(std::string& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xff);
}

uint32_t big_endian32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (size_t index = 0; index < 4; ++index) {
    value = (value << 8) | static_cast<unsigned char>(bytes[at + index]);
  }
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: vyn_make_icon PNG ICO\n";
    return 2;
  }
  std::ifstream input(argv[1], std::ios::binary);
  const std::string png((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
  // The signature, then the IHDR chunk with the width and height.
  if (png.size() < 24 || png.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0 ||
      png.compare(12, 4, "IHDR") != 0) {
    std::cerr << "vyn_make_icon: " << argv[1] << " is not a PNG image\n";
    return 1;
  }
  const uint32_t width = big_endian32(png, 16);
  const uint32_t height = big_endian32(png, 20);
  if (width == 0 || height == 0 || width > 256 || height > 256) {
    std::cerr << "vyn_make_icon: an icon image is at most 256 x 256 pixels\n";
    return 1;
  }
  std::string icon;
  put16(icon, 0);  // reserved
  put16(icon, 1);  // an icon
  put16(icon, 1);  // one image
  icon += static_cast<char>(width == 256 ? 0 : width);
  icon += static_cast<char>(height == 256 ? 0 : height);
  icon += '\0';     // no palette
  icon += '\0';     // reserved
  put16(icon, 1);   // planes
  put16(icon, 32);  // bits per pixel
  put32(icon, static_cast<uint32_t>(png.size()));
  put32(icon, 6 + 16);  // the image follows the directory
  icon += png;
  std::ofstream output(argv[2], std::ios::binary | std::ios::trunc);
  output.write(icon.data(), static_cast<std::streamsize>(icon.size()));
  if (!output) {
    std::cerr << "vyn_make_icon: " << argv[2] << " could not be written\n";
    return 1;
  }
  return 0;
}
