// SHA-256 (FIPS 180-4), for the hashes of inline scripts that a
// Content-Security-Policy allows and the names of files kept by their
// content. Thread-safe: pure functions.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace vyn {

std::array<unsigned char, 32> sha256(std::string_view bytes);

// The digest in standard Base64 with padding, as CSP hash sources carry it.
std::string sha256_base64(std::string_view bytes);

// The digest as 64 lower-case hexadecimal digits, as content-addressed file
// names carry it.
std::string sha256_hex(std::string_view bytes);

}  // namespace vyn
