/*
 * Percent-decodes one segment in a single pass, testing each byte after decoding so that an
 * escaped slash or control character is refused just like a raw one.
 */
#include "text/path_segment.h"

namespace vyn::text {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::optional<std::string> decode_path_segment(std::string_view segment) {
  std::string decoded;
  for (size_t at = 0; at < segment.size(); ++at) {
    char c = segment[at];
    if (c == '%') {
      // Both hex digits must be present: in "a%2" the percent sign is at 1, and 1 + 2 reaches the
      // size, 3.
      if (at + 2 >= segment.size()) return std::nullopt;
      const int high = hex_value(segment[at + 1]);
      const int low = hex_value(segment[at + 2]);
      if (high < 0 || low < 0) return std::nullopt;
      c = static_cast<char>(high * 16 + low);
      at += 2;
    }
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '/') return std::nullopt;
    decoded += c;
  }
  if (decoded.empty()) return std::nullopt;
  return decoded;
}

}  // namespace vyn::text
