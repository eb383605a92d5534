// Strict JSON reading for everything that enters the program: exactly one
// value, no key twice in one object, nothing but white space after the value,
// and no deeper nesting than kMaxJsonDepth. Time grows in proportion to the
// text, whatever its shape, and nothing recurses on the depth of the input.
// Faults are described with the line and column where they were found.
// Thread-safe.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"

namespace vyn {

// Arrays and objects nested deeper than this are refused. Every record the
// program reads is a few levels deep; the bound keeps the recursive parts of
// the JSON library (copying, comparing, writing a value) far from the end of
// any thread's stack.
inline constexpr size_t kMaxJsonDepth = 256;

struct TextPosition {
  size_t line = 1;
  size_t column = 0;
};

// Parses `text`. On failure returns a description such as
// "syntax error while parsing value - invalid literal; last read: 'x' at line
// 1, column 1", "duplicate key `id` at line 3, column 9" or "nesting deeper
// than 256 levels at line 1, column 257".
std::expected<Json, std::string> parse_strict_json(std::string_view text);

// Where the value at `pointer` ("/tasks/2/duration") ends in `text`, for
// describing a record that parsed but does not have the expected form.
// nullopt when `text` does not parse or has no such value.
std::optional<TextPosition> locate_json_value(std::string_view text, std::string_view pointer);

// " at line L, column C", or "" when `position` is empty.
std::string describe_position(const std::optional<TextPosition>& position);

}  // namespace vyn
