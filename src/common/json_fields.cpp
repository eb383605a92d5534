/*
 * Turns JSON values into exact C++ integers, or pointers to strings, and answers a mismatch with
 * nullopt or nullptr. The member functions look the key up first and hand what they find to the
 * same conversions.
 */
#include "common/json_fields.h"

#include <limits>

namespace vyn {

std::optional<uint64_t> as_non_negative_integer(const Json& value) {
  // Tested first because is_number_integer() is also true for unsigned storage: 2^64 - 1 read as
  // int64_t would become -1 and be refused.
  if (value.is_number_unsigned()) return value.get<uint64_t>();
  if (value.is_number_integer() && value.get<int64_t>() >= 0) {
    return static_cast<uint64_t>(value.get<int64_t>());
  }
  return std::nullopt;
}

std::optional<int64_t> as_integer(const Json& value) {
  if (value.is_number_unsigned()) {
    const uint64_t number = value.get<uint64_t>();
    // 2^63 is refused here; the cast would make it -2^63.
    if (number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(number);
  }
  if (value.is_number_integer()) return value.get<int64_t>();
  return std::nullopt;
}

std::optional<int32_t> as_int32(const Json& value) {
  const std::optional<int64_t> number = as_integer(value);
  if (!number || *number < std::numeric_limits<int32_t>::min() ||
      *number > std::numeric_limits<int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<int32_t>(*number);
}

// The pointer leads into `object`, so it holds only while that lives unchanged. A member holding
// null is still found.
const Json* find_member(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  const auto found = object.find(key);
  return found == object.end() ? nullptr : &*found;
}

const std::string* string_member(const Json& object, std::string_view key) {
  const Json* member = find_member(object, key);
  return member != nullptr && member->is_string() ? member->get_ptr<const std::string*>() : nullptr;
}

std::optional<uint64_t> non_negative_integer_member(const Json& object, std::string_view key) {
  const Json* member = find_member(object, key);
  return member != nullptr ? as_non_negative_integer(*member) : std::nullopt;
}

std::optional<int64_t> integer_member(const Json& object, std::string_view key) {
  const Json* member = find_member(object, key);
  return member != nullptr ? as_integer(*member) : std::nullopt;
}

}  // namespace vyn
