// Unicode text rules used throughout: trimming removes White_Space from both
// ends, lower-casing is the full Unicode mapping (so it may change the byte
// length), lengths count code points. All text is UTF-8. Thread-safe.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vyn::text {

// `text` without leading and trailing White_Space characters (a view into it).
std::string_view trim(std::string_view text);

bool is_blank(std::string_view text);

// The full lower-case mapping of `text` (root locale). Invalid UTF-8 bytes
// are kept as they are.
std::string to_lower(std::string_view text);

// Whether `text` is well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool is_valid_utf8(std::string_view text);

// Number of code points.
size_t code_point_count(std::string_view text);

// The largest index <= `index` that starts a character (never splits one).
size_t floor_char_boundary(std::string_view text, size_t index);
// The smallest index >= `index` that starts a character (or the end).
size_t ceil_char_boundary(std::string_view text, size_t index);

// `text` with every ill-formed byte sequence replaced by U+FFFD; returned
// unchanged (no copy) when it is already well-formed.
std::string to_valid_utf8(std::string text);

}  // namespace vyn::text
