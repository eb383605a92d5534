/*
 * Makes a token by writing 32 random bytes as URL-safe text, and compares two tokens over their
 * full length. If the random source fails, the caller gets the reason instead of a token.
 */
#include "host/access_token.h"

#include <array>

#include "common/os_files.h"

namespace vyn::host {
namespace {

constexpr std::string_view kBase64Url =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

std::string base64url(const unsigned char* bytes, size_t size) {
  std::string text;
  uint32_t bits = 0;
  int pending = 0;
  for (size_t index = 0; index < size; ++index) {
    // At most 4 bits wait from before, so 12 are needed at once; older bits may shift out of the
    // top.
    bits = (bits << 8) | bytes[index];
    pending += 8;
    while (pending >= 6) {
      pending -= 6;
      text += kBase64Url[(bits >> pending) & 0x3F];
    }
  }
  // 256 bits make 42 groups of 6 with 4 left over; these move up by 2 and become character 43.
  if (pending > 0) text += kBase64Url[(bits << (6 - pending)) & 0x3F];
  return text;
}

}  // namespace

std::expected<std::string, std::string> new_access_token() {
  std::array<unsigned char, 32> bytes{};
  if (auto filled = os::random_bytes(bytes); !filled) {
    return std::unexpected("no random source: " + filled.error().text);
  }
  return base64url(bytes.data(), bytes.size());
}

bool same_token(std::string_view given, std::string_view expected) {
  if (given.size() != expected.size()) return false;
  unsigned char difference = 0;
  for (size_t index = 0; index < given.size(); ++index) {
    // A differing bit, once set, stays set to the end.
    difference |= static_cast<unsigned char>(given[index] ^ expected[index]);
  }
  return difference == 0;
}

}  // namespace vyn::host
