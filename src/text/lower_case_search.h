// Case-insensitive search as "the lower-cased text contains the lower-cased
// query", without building the whole lower-cased copy of the text: characters
// are lower-cased one at a time from a table built once with ICU, a slice at a
// time, and the search stops at the first match. The match is reported as a
// span of the text as stored, so callers can cut excerpts from the original
// even where lower-casing changed byte lengths. Thread-safe.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// Whether `text` lower-cases one character at a time (it holds no capital
// sigma), so that append_lower_by_character(text) equals to_lower(text).
bool lowers_by_character(std::string_view text);

// Where the capital sigmas of `text` lower-case to the final form (a sigma
// at the end of a word): their byte offsets in `text`, ascending. Every other
// character of any text lower-cases as append_lower_by_character() does it.
std::vector<size_t> final_sigma_offsets(std::string_view text);

// find_in_lower_case() without lower-casing any text whole: for a text that
// lowers by character, or for any text given its final_sigma_offsets().
std::optional<TextSpan> find_in_lower_case_by_character(std::string_view text,
                                                        std::string_view lowered_query,
                                                        std::span<const size_t> final_sigmas = {});
// The whole lower-cased text made the same way: equals to_lower(text).
void append_lower_with_sigmas(std::string& out, std::string_view text,
                              std::span<const size_t> final_sigmas);

// find_in_lower_case() for a text whose whole lower-cased form,
// `lowered_text` = to_lower(text), the caller keeps.
std::optional<TextSpan> find_in_lowered(std::string_view text, std::string_view lowered_text,
                                        std::string_view lowered_query);

}  // namespace vyn::text
