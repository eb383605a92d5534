// Base64 (RFC 4648, the standard alphabet), the form binary data takes inside
// JSON. Pure functions; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vyn {

// The bytes `text` encodes, padded or not; nullopt for anything else
// (another alphabet, white space, a broken tail).
std::optional<std::string> decode_base64(std::string_view text);

}  // namespace vyn
