// Case-insensitive search as "the lower-cased text contains the lower-cased
// query", without building the whole lower-cased copy of the text: characters
// are lower-cased one at a time from a table built once with ICU, a slice at a
// time, and the search stops at the first match. The match is reported as a
// span of the text as stored, so callers can cut excerpts from the original
// even where lower-casing changed byte lengths. Thread-safe.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace vyn::text {

// [begin, end) in bytes of a stored text, both on character boundaries.
struct TextSpan {
  size_t begin = 0;
  size_t end = 0;
  bool operator==(const TextSpan&) const = default;
};

// Appends the full lower-case mapping of `text`, one character at a time.
// Equals to_lower(text) for every text without a capital sigma, whose lower
// form depends on its neighbours (it has the same byte length either way).
void append_lower_by_character(std::string& out, std::string_view text);

// The leftmost occurrence of `lowered_query` (already lower-cased) in
// to_lower(text), as the smallest run of whole characters of `text` whose
// lower-case form holds it: a match that begins or ends inside the lower form
// of one character (the "i" of a capital dotted I) covers that character.
// {0, 0} for an empty query; nullopt when there is no occurrence.
std::optional<TextSpan> find_in_lower_case(std::string_view text, std::string_view lowered_query);

}  // namespace vyn::text
