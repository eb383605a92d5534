// The browser host's access token and the comparison that checks it.
// Thread-safe.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace vyn::host {

// 256 bits from the system's random source, base64url without padding (43
// characters), so it travels in a URL fragment, a query and a header as is.
std::expected<std::string, std::string> new_access_token();

// Compares in time independent of where the texts first differ.
bool same_token(std::string_view given, std::string_view expected);

}  // namespace vyn::host
