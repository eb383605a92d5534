// Strict JSON reading for the files the program owns: exactly one value, no
// key twice in one object, nothing but white space after the value. Faults are
// described with the line and column where they were found. Thread-safe.
#pragma once

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "common/json.h"

namespace vyn {

struct TextPosition {
  size_t line = 1;
  size_t column = 0;
};

// Parses `text`. On failure returns a description such as
// "syntax error while parsing value - invalid literal; last read: 'x' at line
// 1, column 1" or "duplicate key `id` at line 3, column 9".
std::expected<Json, std::string> parse_strict_json(std::string_view text);

// Where the value at `pointer` ("/tasks/2/duration") ends in `text`, for
// describing a record that parsed but does not have the expected form.
// nullopt when `text` does not parse or has no such value.
std::optional<TextPosition> locate_json_value(std::string_view text, std::string_view pointer);

// " at line L, column C", or "" when `position` is empty.
std::string describe_position(const std::optional<TextPosition>& position);

}  // namespace vyn
