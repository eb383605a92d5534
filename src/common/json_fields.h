// Reading values out of JSON that came from a file or a page, with one
// meaning for each kind of number everywhere. An integer is a JSON number
// written without a fraction or an exponent, whichever way nlohmann stores
// it: parsed text stores "5" as unsigned and "-5" as signed, while a value
// built in code from an int is signed whatever its sign. So a non-negative
// integer is accepted stored either way; fractions, exponent forms (stored
// as floating point), numbers beyond 64 bits (likewise), booleans, strings
// and null are not integers. Pure functions; thread-safe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"

namespace vyn {

// An integer from 0 to 2^64 - 1.
std::optional<uint64_t> as_non_negative_integer(const Json& value);
// An integer from -2^63 to 2^63 - 1.
std::optional<int64_t> as_integer(const Json& value);
// An integer from -2^31 to 2^31 - 1.
std::optional<int32_t> as_int32(const Json& value);

// The member `key` of `object`; nullptr when `object` is not an object or
// has no such member.
const Json* find_member(const Json& object, std::string_view key);
// The member when it is a string; nullptr otherwise.
const std::string* string_member(const Json& object, std::string_view key);
// The member read as above; nullopt when it is missing or of another kind.
std::optional<uint64_t> non_negative_integer_member(const Json& object, std::string_view key);
std::optional<int64_t> integer_member(const Json& object, std::string_view key);

}  // namespace vyn
