#include "common/uuid.h"

#include <array>
#include <cstdio>

#include "common/os_files.h"

namespace vyn {

std::string new_uuid() {
  std::array<unsigned char, 16> bytes{};
  // Without a random source there is no safe identifier to give; every
  // system this runs on has one.
  while (!os::random_bytes(bytes)) {
  }
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  char text[37];
  std::snprintf(text, sizeof text,
                "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", bytes[0],
                bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
  return text;
}

}  // namespace vyn
