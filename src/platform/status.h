// Results of platform requests: success, or the platform's error text.
#pragma once

#include <expected>
#include <string>

namespace vyn {

using Status = std::expected<void, std::string>;

template <typename T>
using Outcome = std::expected<T, std::string>;

inline Status ok_status() { return {}; }
inline std::unexpected<std::string> failure(std::string text) {
  return std::unexpected(std::move(text));
}

}  // namespace vyn
