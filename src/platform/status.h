// Results of platform requests: success, or the platform's error text.
// Both are [[nodiscard]] types and the build makes an ignored one an error,
// so every call either looks at the answer or says, with a (void) cast, that
// it goes on whatever the answer is. They are std::expected in every other
// respect, and convert from it.
#pragma once

#include <expected>
#include <string>
#include <utility>

namespace vyn {

template <typename T>
class [[nodiscard]] Outcome : public std::expected<T, std::string> {
 public:
  using Base = std::expected<T, std::string>;
  using Base::Base;
  Outcome() = default;
  Outcome(Base result) : Base(std::move(result)) {}  // NOLINT: converts implicitly

  // std::expected's own comparisons would take a whole Outcome for the value.
  friend bool operator==(const Outcome& a, const Outcome& b) {
    return static_cast<const Base&>(a) == static_cast<const Base&>(b);
  }
};

using Status = Outcome<void>;

inline Status ok_status() { return {}; }
inline std::unexpected<std::string> failure(std::string text) {
  return std::unexpected(std::move(text));
}

}  // namespace vyn
