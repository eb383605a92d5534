/*
 * Answers character property and lower-case queries by binary search in sorted tables, and
 * lower-cases whole texts on top of them. full_lower walks the text once, character by character,
 * and either maps or copies each one. A capital sigma is the exception: its form depends on its
 * neighbours, which are looked up in the source text in both directions.
 */
#include "text/unicode_tables.h"

#include <algorithm>
#include <iterator>

#include "text/ascii_case.h"
#include "text/unicode_data.h"

namespace vyn::text::tables {
namespace {

struct Range {
  int32_t first;
  int32_t last;
};

struct LowercaseChange {
  int32_t c;
  uint8_t length;
  char bytes[8];
};

#include "unicode_tables_data.inc"

template <size_t N>
bool in_ranges(const Range (&ranges)[N], int32_t c) {
  const Range* end = ranges + N;
  // Finds the first range that starts after `c`, so only the one before it can hold `c`; the
  // ranges must be sorted and disjoint. With ranges 9-13 and 32-32, 20 stops at the second, and
  // the first ends too early at 13.
  const Range* found = std::upper_bound(
      ranges, end, c, [](int32_t value, const Range& r) { return value < r.first; });
  return found != ranges && c <= std::prev(found)->last;
}

const LowercaseChange* find_change(int32_t c) {
  const LowercaseChange* end = std::end(kLowercaseChanges);
  const LowercaseChange* found = std::lower_bound(
      std::begin(kLowercaseChanges), end, c,
      [](const LowercaseChange& change, int32_t value) { return change.c < value; });
  return (found != end && found->c == c) ? found : nullptr;
}

constexpr int32_t kCapitalSigma = 0x03A3;

enum class Side { Before, After };

// Whether a cased letter comes on `side` of the character [begin, end) of
// `text`, skipping case-ignorable characters; an ill-formed sequence ends the
// look, as does the text's end.
bool cased_letter_beside(std::string_view text, size_t begin, size_t end, Side side) {
  if (side == Side::Before) {
    size_t index = begin;
    while (index > 0) {
      const int32_t c = unicode::previous_code_point(text, 0, index);
      if (c < 0) return false;
      // This test comes before the cased one because a character can have both properties, and
      // such a one must be skipped.
      if (is_case_ignorable(c)) continue;
      return is_cased(c);
    }
    return false;
  }
  size_t index = end;
  while (index < text.size()) {
    const int32_t c = unicode::next_code_point(text, index);
    if (c < 0) return false;
    if (is_case_ignorable(c)) continue;
    return is_cased(c);
  }
  return false;
}

}  // namespace

// A negative `c`, the decoder's answer for ill-formed bytes, has none of these properties.
bool is_white_space(int32_t c) { return c >= 0 && in_ranges(kWhiteSpace, c); }
bool is_cased(int32_t c) { return c >= 0 && in_ranges(kCased, c); }
bool is_case_ignorable(int32_t c) { return c >= 0 && in_ranges(kCaseIgnorable, c); }

void for_each_lowercase_change(const std::function<void(int32_t, std::string_view)>& visit) {
  for (const LowercaseChange& change : kLowercaseChanges) {
    visit(change.c, std::string_view(change.bytes, change.length));
  }
}

std::string full_lower(std::string_view text) {
  std::string lower;
  lower.reserve(text.size());
  size_t index = 0;
  while (index < text.size()) {
    const unsigned char byte = static_cast<unsigned char>(text[index]);
    if (byte < 0x80) {
      lower += to_ascii_lower(static_cast<char>(byte));
      ++index;
      continue;
    }
    const size_t start = index;
    const int32_t c = unicode::next_code_point(text, index);
    // Settled ahead of the table search, since a table entry holds one fixed form per character.
    if (c == kCapitalSigma) {
      // Final_Sigma: after a cased letter and not before one.
      const bool final = cased_letter_beside(text, start, index, Side::Before) &&
                         !cased_letter_beside(text, start, index, Side::After);
      lower += final ? "\u03C2" : "\u03C3";
      continue;
    }
    if (const LowercaseChange* change = c < 0 ? nullptr : find_change(c)) {
      lower.append(change->bytes, change->length);
    } else {
      // Unmapped characters and ill-formed bytes are both copied from the source, byte for byte.
      lower.append(text, start, index - start);
    }
  }
  return lower;
}

}  // namespace vyn::text::tables
